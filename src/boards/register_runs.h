// Long words of the register map grouped into the blocks a single read request
// can fetch. Pure functions over addresses; any thread.
#pragma once

#include <QList>

namespace orvato {

// Consecutive long words read with one request: the first one's address and how many.
struct RegisterRun {
    int address = 0;
    int words = 0;
    bool operator==(const RegisterRun &) const = default;
};

// The long words at addresses (any order, repeats allowed) as runs in address
// order: a missing long word starts a new run, a run spans at most 120 16-bit
// registers, and none reaches register 400, past which the board is read one
// long word at a time: each long word from there on is a run of its own.
QList<RegisterRun> registerRuns(QList<int> addresses);

} // namespace orvato
