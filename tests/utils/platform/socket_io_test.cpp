// The socket layer gives the same answers on every system: ctest runs this on
// POSIX, and scripts/plugin runs it under wine against the Winsock side. Plain
// C++ with its own checks, as no test framework is cross-built for Windows.
// Talks to 127.0.0.1 and ::1 only. Exit status 0 only when every check held.
#include "utils/platform/socket_io.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using namespace orvato::platform;

namespace {

int checks = 0;
int failures = 0;

// Records the result and carries on, so one run lists every failure; main turns the count into the
// exit status.
void check(bool ok, const std::string &what) {
    ++checks;
    if (!ok) ++failures;
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
}

void checkText(const std::string &got, const std::string &expected, const std::string &what) {
    check(got == expected, what + " is \"" + expected + "\"" + (got == expected ? "" : " (got \"" + got + "\")"));
}

#ifdef _WIN32
void closeOwn(int s) { closesocket(SOCKET(s)); }
// True only when the socket reports an event within ms; a timeout gives 0 and an error a negative
// number. The peer's close counts as an event too, which the close check relies on.
bool readable(int s, int ms) {
    WSAPOLLFD p{SOCKET(s), POLLRDNORM, 0};
    return WSAPoll(&p, 1, ms) == 1;
}
bool inheritable(int s) {
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(SOCKET(s)), &flags) && (flags & HANDLE_FLAG_INHERIT);
}
#else
void closeOwn(int s) { ::close(s); }
bool readable(int s, int ms) {
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}
// On POSIX a descriptor passes to programs started with exec unless FD_CLOEXEC is set.
bool inheritable(int s) { return !(::fcntl(s, F_GETFD) & FD_CLOEXEC); }
#endif

struct Family {
    const char *name;
    int family;
    const char *loopback;
    // Writes an endpoint the way the socket layer is expected to; IPv6 needs brackets to set the
    // address apart from the port.
    std::string (*text)(int port);
};

const Family kFamilies[] = {
    {"IPv4", AF_INET, "127.0.0.1", [](int port) { return "127.0.0.1:" + std::to_string(port); }},
    {"IPv6", AF_INET6, "::1", [](int port) { return "[::1]:" + std::to_string(port); }},
};

// The loopback address of the family at port (0: any free port).
sockaddr_storage loopback(const Family &f, int port, int *length) {
    // Zeroed first, so the fields not set below, such as the IPv6 scope, are 0. The storage type
    // is large enough for either family.
    sockaddr_storage addr{};
    if (f.family == AF_INET) {
        auto *in = reinterpret_cast<sockaddr_in *>(&addr);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<unsigned short>(port));
        inet_pton(AF_INET, f.loopback, &in->sin_addr);
        *length = sizeof(sockaddr_in);
    } else {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&addr);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<unsigned short>(port));
        inet_pton(AF_INET6, f.loopback, &in6->sin6_addr);
        *length = sizeof(sockaddr_in6);
    }
    return addr;
}

// Winsock's INVALID_SOCKET becomes -1 when narrowed to int, so a test for a negative number finds
// failure on both systems.
int newSocket(const Family &f) { return int(socket(f.family, SOCK_STREAM, 0)); }

// -1 when the system has no such loopback (IPv6 may be off).
int listenOn(const Family &f) {
    const int s = newSocket(f);
    int length = 0;
    // Port 0 lets the system choose a free one, so runs side by side do not collide; the caller
    // asks for the number afterwards.
    const sockaddr_storage addr = loopback(f, 0, &length);
    if (s < 0) return -1;
    if (bind(s, reinterpret_cast<const sockaddr *>(&addr), length) != 0 || listen(s, 4) != 0) {
        closeOwn(s);
        return -1;
    }
    return s;
}

int connectTo(const Family &f, int port) {
    const int s = newSocket(f);
    int length = 0;
    const sockaddr_storage addr = loopback(f, port, &length);
    if (s >= 0 && connect(s, reinterpret_cast<const sockaddr *>(&addr), length) == 0) return s;
    // A refused connection still leaves an open socket, which has to be closed here because the
    // caller gets only -1.
    if (s >= 0) closeOwn(s);
    return -1;
}

void sendText(int s, const char *text) { send(s, text, int(std::strlen(text)), 0); }

// Turns each kind of outcome into a text, so data, nothing yet, a close and a failure can all be
// compared in one way. The size must not exceed the 64 bytes of the buffer.
std::string received(int s, std::size_t size) {
    char buffer[64] = {};
    const std::ptrdiff_t n = receiveNow(s, buffer, size);
    // Has to be tested before the general negative case, or a quiet socket could be reported as a
    // failure.
    if (n == kNothingYet) return "<nothing yet>";
    if (n < 0) return "<failure>";
    if (n == 0) return "<closed>";
    return std::string(buffer, std::size_t(n));
}

void checkFamily(const Family &f) {
    std::printf("== %s\n", f.name);
    const int listening = listenOn(f);
    if (listening < 0) {
        std::printf("skipped: no %s loopback here\n", f.name);
        // A family the system lacks is skipped and does not count as a failure.
        return;
    }
    const std::string name = std::string(f.name) + " ";
    const int port = localPort(listening);
    check(port > 0, name + "listening socket has its port");
    checkText(endpointText(listening, false), f.text(port), name + "listening socket's own end");
    checkText(endpointText(listening, true), "?", name + "listening socket's peer");

    // Must come before the next check: on a blocking socket, accepting with nobody waiting would
    // hold up the whole run.
    check(makeNonBlocking(listening), name + "listening socket made non-blocking");
    check(acceptConnection(listening) == -1, name + "accepting with no caller waiting gives -1");

    const int client = connectTo(f, port);
    check(client >= 0, name + "client connects");
    if (client < 0) return closeOwn(listening);
    // Waits up to two seconds, because on the non-blocking listener an accept made too early would
    // find nobody.
    check(readable(listening, 2000), name + "the caller is waiting");
    const int accepted = acceptConnection(listening);
    check(accepted >= 0, name + "the caller is accepted");
    if (accepted < 0) {
        closeOwn(client);
        return closeOwn(listening);
    }
    // The peer of the accepted socket is the client's own end, so its port is the one the system
    // gave the client, not the listening port.
    checkText(endpointText(accepted, true), f.text(localPort(client)), name + "accepted socket's peer");
    checkText(endpointText(accepted, false), f.text(port), name + "accepted socket's own end");
    check(!inheritable(accepted), name + "accepted socket is kept from child programs");
    check(inheritable(client), name + "the test's own socket is inheritable, so the check above can fail");

    check(makeNonBlocking(accepted), name + "accepted socket made non-blocking");
    checkText(received(accepted, 16), "<nothing yet>", name + "nothing sent yet");
    sendText(client, "abcdef");
    check(readable(accepted, 2000), name + "bytes arrive");
    // Asks for fewer bytes than were sent: the first read takes four of the six, and the other two
    // must still be there for the next.
    checkText(received(accepted, 4), "abcd", name + "first 4 bytes asked for");
    checkText(received(accepted, 16), "ef", name + "the rest");
    checkText(received(accepted, 16), "<nothing yet>", name + "after the rest");

    closeSocket(client);
    check(readable(accepted, 2000), name + "the close arrives");
    // An orderly close reads as 0 bytes, which must stay distinct from a connection that is merely
    // quiet.
    checkText(received(accepted, 16), "<closed>", name + "the peer's close");
    closeSocket(accepted);
    closeSocket(listening);

    // A failure is told from "nothing yet", with its cause in errno.
    const int unconnected = newSocket(f);
    check(makeNonBlocking(unconnected), name + "unconnected socket made non-blocking");
    // Cleared so that a value left by an earlier call cannot satisfy the check. Winsock keeps its
    // errors apart from errno, so on Windows the socket layer has to carry the cause over.
    errno = 0;
    checkText(received(unconnected, 16), "<failure>", name + "reading an unconnected socket");
    check(errno == ENOTCONN, name + "errno says it is not connected (" + std::to_string(errno) + ")");
    closeSocket(unconnected);

    const int unbound = newSocket(f);
    check(localPort(unbound) == 0, name + "unbound socket has port 0");
    checkText(endpointText(unbound, true), "?", name + "unconnected socket's peer");
    // The order matters: the socket has to be inheritable before the call and no longer so after
    // it, which shows that the call made the change.
    check(inheritable(unbound) && keepFromChildPrograms(unbound) && !inheritable(unbound), name + "a socket kept from child programs");
    closeSocket(unbound);
}

} // namespace

int main() {
#ifdef _WIN32
    // Winsock refuses socket calls until it has been started, so this comes before the first
    // check.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::printf("FAIL: no Winsock\n");
        return 1;
    }
#endif
    for (const Family &f : kFamilies) checkFamily(f);
    std::printf("socket_io: %d of %d checks held\n", checks - failures, checks);
    // The script that runs this reads only the exit status, so a single failed check must make it
    // non-zero.
    return failures == 0 ? 0 : 1;
}
