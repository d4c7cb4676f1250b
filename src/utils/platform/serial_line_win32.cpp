#include "utils/platform/serial_line.h"

#include <modbus/modbus.h>

#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace orvato::platform {

// libmodbus opens a COM port without sharing it: no one else can open it.
void claimSerialLine(modbus_t *) {}
void releaseSerialLine(modbus_t *) {}

bool drainSerialLine(modbus_t *ctx, int quietMs) {
    // libmodbus keeps the port's handle to itself: the line is read through it,
    // each wait as long as the silence that ends the drain.
    uint32_t sec = 0, usec = 0;
    modbus_get_response_timeout(ctx, &sec, &usec);
    modbus_set_response_timeout(ctx, uint32_t(quietMs / 1000), uint32_t(quietMs % 1000) * 1000);
    bool any = false;
    // Bounded: a line that never falls quiet is reported as dirty, not waited on for ever.
    for (int rounds = 0; rounds < 20; ++rounds) {
        uint8_t junk[MODBUS_MAX_ADU_LENGTH];
        // Whatever came, a frame or noise, counts; a frame cut short by the
        // byte timeout reads as silence and goes in the flush below.
        if (modbus_receive_confirmation(ctx, junk) == -1 && errno == ETIMEDOUT) break;
        any = true;
    }
    modbus_flush(ctx);
    modbus_set_response_timeout(ctx, sec, usec);
    return any;
}

// Qt's socket notifier watches sockets only, not a COM port's handle.
bool serialLineWatchable() { return false; }

std::vector<std::string> serialLockFolders() { return {}; }

bool processRuns(std::int64_t pid) {
    if (pid <= 0 || pid > std::int64_t(MAXDWORD)) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

std::int64_t thisProcessId() { return std::int64_t(GetCurrentProcessId()); }

} // namespace orvato::platform
