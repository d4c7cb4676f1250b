/*
 * Implements the same socket helpers on Winsock, which must already have been started with
 * WSAStartup. Sockets are widened from int to SOCKET for each call, and the failures of switching
 * mode, accepting and receiving are translated into errno. As on POSIX, accepting and receiving
 * return at once only on sockets made non-blocking beforehand.
 */
#include "utils/platform/socket_io.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>

namespace orvato::platform {

namespace {

// libmodbus keeps a SOCKET in an int; the value fits, as Windows' socket handles do.
SOCKET native(int socket) { return static_cast<SOCKET>(socket); }

// Winsock's failure in errno's terms, for the error texts the program shows.
int errnoOf(int wsaError) {
    switch (wsaError) {
    // The Windows C runtime gives EWOULDBLOCK and EAGAIN different values, so code testing errno
    // has to look for this one.
    case WSAEWOULDBLOCK: return EWOULDBLOCK;
    case WSAEINTR: return EINTR;
    case WSAEBADF: return EBADF;
    case WSAENOTSOCK: return ENOTSOCK;
    case WSAEINVAL: return EINVAL;
    case WSAEACCES: return EACCES;
    case WSAEMFILE: return EMFILE;
    case WSAENOBUFS: return ENOBUFS;
    case WSAENOTCONN: return ENOTCONN;
    case WSAECONNRESET: return ECONNRESET;
    case WSAECONNABORTED: return ECONNABORTED;
    case WSAENETDOWN: return ENETDOWN;
    case WSAENETRESET: return ENETRESET;
    case WSAETIMEDOUT: return ETIMEDOUT;
    // Sending after a shutdown is EPIPE in POSIX terms.
    case WSAESHUTDOWN: return EPIPE;
    // Codes without an entry above become a general input/output error, so errno is never left at
    // a stale value.
    default: return EIO;
    }
}

// Call it straight after the failing call, since a further Winsock call may replace the last
// error.
void noteFailure() { errno = errnoOf(WSAGetLastError()); }

} // namespace

bool makeNonBlocking(int socket) {
    u_long on = 1;
    if (ioctlsocket(native(socket), FIONBIO, &on) == 0) return true;
    noteFailure();
    return false;
}

bool keepFromChildPrograms(int socket) {
    // The mask selects the inherit flag and the 0 clears it. This is not a Winsock call and
    // reports no Winsock code, so a failure is given a fixed errno.
    if (SetHandleInformation(reinterpret_cast<HANDLE>(native(socket)), HANDLE_FLAG_INHERIT, 0)) return true;
    errno = EBADF;
    return false;
}

int acceptConnection(int listening) {
    const SOCKET accepted = accept(native(listening), nullptr, nullptr);
    // Compared while still a SOCKET, an unsigned type whose failure value is INVALID_SOCKET,
    // before narrowing to int.
    if (accepted == INVALID_SOCKET) {
        noteFailure();
        return -1;
    }
    // Windows creates sockets inheritable, so the flag is cleared afterwards. A failure here does
    // not refuse the connection.
    keepFromChildPrograms(int(accepted));
    return int(accepted);
}

std::ptrdiff_t receiveNow(int socket, void *buffer, std::size_t size) {
    // recv takes its length as an int, so size must fit one.
    const int n = recv(native(socket), static_cast<char *>(buffer), int(size), 0);
    if (n != SOCKET_ERROR) return n;
    // Kept in a variable because it is used twice. When nothing has arrived, errno stays
    // untouched.
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK || error == WSAEINTR) return kNothingYet;
    errno = errnoOf(error);
    return -1;
}

// A socket is not a C runtime file descriptor, so close would not do here.
void closeSocket(int socket) { closesocket(native(socket)); }

std::string endpointText(int socket, bool peer) {
    sockaddr_storage addr{};
    int length = sizeof addr;
    const int rc = peer ? getpeername(native(socket), reinterpret_cast<sockaddr *>(&addr), &length)
                        : getsockname(native(socket), reinterpret_cast<sockaddr *>(&addr), &length);
    if (rc != 0) return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        auto *in = reinterpret_cast<sockaddr_in *>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        return std::string(text) + ':' + std::to_string(ntohs(in->sin_port));
    }
    if (addr.ss_family == AF_INET6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        // The brackets keep the port apart from the address's own colons, as in [::1]:502.
        return '[' + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
    if (addr.ss_family == AF_UNIX) return "local:" + std::to_string(socket);
    return "?";
}

int localPort(int socket) {
    sockaddr_storage addr{};
    int length = sizeof addr;
    if (getsockname(native(socket), reinterpret_cast<sockaddr *>(&addr), &length) != 0) return 0;
    // The port sits at a family-specific place in the address, so the family decides the cast;
    // other families have none and give 0.
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in *>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_port);
    return 0;
}

} // namespace orvato::platform
