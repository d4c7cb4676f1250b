/*
 * Implements the socket helpers directly on POSIX calls, which already leave their cause in errno.
 * Not waiting depends on the socket's mode: makeNonBlocking must have been applied to a socket
 * before acceptConnection or receiveNow can return at once on it.
 */
#include "utils/platform/socket_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvato::platform {

bool makeNonBlocking(int socket) {
    // The present flags are read first because F_SETFL replaces the whole set.
    const int flags = ::fcntl(socket, F_GETFL);
    return flags != -1 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != -1;
}

bool keepFromChildPrograms(int socket) { return ::fcntl(socket, F_SETFD, FD_CLOEXEC) != -1; }

int acceptConnection(int listening) {
#ifdef SOCK_CLOEXEC
    // Setting the flag within the accept leaves no moment in which another thread could start a
    // program that inherits the socket. On Linux the new socket does not take over the listener's
    // non-blocking mode.
    return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
#else
    // No accept4 (macOS): a child started in between may inherit it, which costs nothing here.
    const int socket = ::accept(listening, nullptr, nullptr);
    if (socket != -1) keepFromChildPrograms(socket);
    return socket;
#endif
}

std::ptrdiff_t receiveNow(int socket, void *buffer, std::size_t size) {
    const ssize_t n = ::recv(socket, buffer, size, 0);
    // errno means something only after a failure, hence the test of n first. An interrupted call
    // counts as nothing yet, so the caller simply tries again; 0, the peer's close, passes through
    // unchanged.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return kNothingYet;
    return n;
}

void closeSocket(int socket) { ::close(socket); }

std::string endpointText(int socket, bool peer) {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    const int rc = peer ? ::getpeername(socket, reinterpret_cast<sockaddr *>(&addr), &length)
                        : ::getsockname(socket, reinterpret_cast<sockaddr *>(&addr), &length);
    if (rc != 0) return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&addr);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        // Ports are stored in network byte order; without ntohs, port 502 would read as 62977 on a
        // little-endian machine.
        return std::string(text) + ':' + std::to_string(ntohs(in->sin_port));
    }
    if (addr.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&addr);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return '[' + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
    // The number is the descriptor, as a local socket has no port.
    if (addr.ss_family == AF_UNIX) return "local:" + std::to_string(socket);
    return "?";
}

int localPort(int socket) {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    // For a socket bound to port 0 this yields the port the system picked.
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&addr), &length) != 0) return 0;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in *>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_port);
    return 0;
}

} // namespace orvato::platform
