// A broken property of a parser: abort, so the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

// Prints the file, line and text of a condition that does not hold, then aborts. The condition is
// evaluated once, so a call with effects may stand in it, and the do-while makes the whole a
// single statement.
#define FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)
