#include "utils/platform/serial_line.h"

#include <modbus/modbus.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace orvato::platform {

void claimSerialLine(modbus_t *ctx) {
    // Only root's programs can still open it.
    ::ioctl(modbus_get_socket(ctx), TIOCEXCL);
}

void releaseSerialLine(modbus_t *ctx) {
    // A pty keeps the exclusive flag after its last close while its other end is open.
    ::ioctl(modbus_get_socket(ctx), TIOCNXCL);
}

bool drainSerialLine(modbus_t *ctx, int quietMs) {
    const int fd = modbus_get_socket(ctx);
    if (fd < 0) return false;
    bool any = false;
    // Bounded: a line that never falls quiet is reported as dirty, not waited on for ever.
    for (int rounds = 0; rounds < 20; ++rounds) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) return any;
        uint8_t junk[256];
        if (::read(fd, junk, sizeof junk) <= 0) return any;
        any = true;
    }
    return any;
}

bool serialLineWatchable() { return true; }

std::vector<std::string> serialLockFolders() { return {"/var/lock", "/run/lock"}; }

bool processRuns(std::int64_t pid) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    // EPERM: it runs as another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::int64_t thisProcessId() { return ::getpid(); }

} // namespace orvato::platform
