// Which long words one read request fetches together.
#include "boards/register_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <limits>

using namespace orvato;

namespace orvato {
// GoogleTest finds this by the namespace of its argument, so it has to stand in orvato beside
// RegisterRun; from the unnamed namespace below it would not be picked up and a failure would
// print raw bytes.
void PrintTo(const RegisterRun &run, std::ostream *os) { *os << "{" << run.address << ", " << run.words << "}"; }
} // namespace orvato

namespace {

// count consecutive long word addresses from first on.
QList<int> words(int first, int count) {
    // A long word fills two registers, hence the step of 2: words(2, 3) gives 2, 4, 6.
    QList<int> out;
    for (int i = 0; i < count; ++i) out << first + 2 * i;
    return out;
}

TEST(RegisterRuns, ConsecutiveWordsUpTo120RegistersAndBelowRegister400) {
    // 2147483647, the largest address an int holds; looking two registers past it would overflow.
    constexpr int top = std::numeric_limits<int>::max();
    const struct {
        const char *name;
        QList<int> addresses;
        QList<RegisterRun> runs;
    } cases[] = {
        {"nothing", {}, {}},
        {"one word", {8}, {{8, 1}}},
        {"consecutive words", {2, 4, 6}, {{2, 3}}},
        {"a missing word starts a new run", {2, 4, 8, 10, 14}, {{2, 2}, {8, 2}, {14, 1}}},
        {"any order, repeats read once", {10, 2, 4, 2, 10, 12}, {{2, 2}, {10, 2}}},
        {"60 words fill one request", words(0, 60), {{0, 60}}},
        {"the 61st word starts the next", words(0, 61), {{0, 60}, {120, 1}}},
        {"a long stretch in full requests", words(2, 130), {{2, 60}, {122, 60}, {242, 10}}},
        {"the word at 398 ends the last run below 400", words(280, 60), {{280, 60}}},
        {"the limit of 120 before 400", words(278, 61), {{278, 60}, {398, 1}}},
        {"from 400 on each word alone", {394, 396, 398, 400, 402, 404}, {{394, 3}, {400, 1}, {402, 1}, {404, 1}}},
        {"far beyond 400", {526, 528, 654}, {{526, 1}, {528, 1}, {654, 1}}},
        {"at the end of int", {top - 2, top}, {{top - 2, 1}, {top, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(registerRuns(c.addresses), c.runs);
    }
}

// Whatever the addresses, every one lies in exactly one run and no run breaks a limit.
TEST(RegisterRuns, EveryAddressLiesInExactlyOneRun) {
    // The stretch from 0 to 498 crosses the limit at 400, and 396 and 2 come twice, so both
    // splitting and merging are exercised.
    QList<int> addresses = words(0, 250) + words(600, 5) + QList<int>{396, 1000, 2};
    const QList<RegisterRun> runs = registerRuns(addresses);
    QList<int> covered;
    for (const RegisterRun &run : runs) {
        EXPECT_GE(run.words, 1);
        EXPECT_LE(2 * run.words, 120);
        // A single word may lie beyond 400; just the longer runs have to end by register 400.
        if (run.words > 1) {
            EXPECT_LE(run.address + 2 * run.words, 400) << run.address;
        }
        covered += words(run.address, run.words);
    }
    // The runs were expanded in the order returned, so equality with the sorted, deduplicated list
    // also proves that they ascend and do not overlap.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    EXPECT_EQ(covered, addresses);
}

} // namespace
