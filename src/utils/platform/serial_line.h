// The serial line under a libmodbus RTU context, where the systems differ:
// keeping other programs off the line, reading away what is still on its way,
// and the lock files by which other programs claim a port. Plain C++; runs on
// the thread that owns the context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _modbus modbus_t;

namespace orvato::platform {

// Keeps other programs from opening the connected line while we hold it;
// release undoes it before the line is closed.
void claimSerialLine(modbus_t *ctx);
void releaseSerialLine(modbus_t *ctx);

// Reads and throws away what arrives on the line until it has been quiet for
// quietMs, in a bounded number of rounds; true when anything came.
bool drainSerialLine(modbus_t *ctx, int quietMs);

// Whether the event loop can watch a connected line for input as it watches
// a socket, through libmodbus's descriptor of it.
bool serialLineWatchable();

// Folders where other programs leave lock files (LCK..NAME) claiming serial
// ports; none where the system has no such custom.
std::vector<std::string> serialLockFolders();
// Whether the process with this id runs, under any user.
bool processRuns(std::int64_t pid);
std::int64_t thisProcessId();

} // namespace orvato::platform
