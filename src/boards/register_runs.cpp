#include "boards/register_runs.h"

#include <algorithm>

namespace orvato {

namespace {

// 120 of the 125 registers Modbus allows in one read: room to spare on every firmware.
constexpr int kMaxRunRegisters = 120;
constexpr int kFirstUnblockedRegister = 400;
constexpr int kRegistersPerWord = 2;

// Wide arithmetic: a register map may name addresses near the ends of int.
bool blockable(qint64 address) { return address + kRegistersPerWord <= kFirstUnblockedRegister; }

} // namespace

QList<RegisterRun> registerRuns(QList<int> addresses) {
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    QList<RegisterRun> runs;
    for (const int address : addresses) {
        if (!runs.isEmpty()) {
            RegisterRun &last = runs.last();
            const bool follows = qint64(address) == qint64(last.address) + kRegistersPerWord * last.words;
            const bool fits = kRegistersPerWord * (last.words + 1) <= kMaxRunRegisters;
            if (follows && fits && blockable(last.address) && blockable(address)) {
                ++last.words;
                continue;
            }
        }
        runs.append(RegisterRun{address, 1});
    }
    return runs;
}

} // namespace orvato
