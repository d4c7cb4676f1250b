// Stream sockets as the board server handles them, over the system's own
// socket calls: POSIX, or Winsock on Windows. A socket is an int, as libmodbus
// hands them out on every system. A failure leaves its cause in errno (on
// Windows translated from Winsock's codes), so one error text serves both.
// Plain C++; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace orvato::platform {

// Calls on the socket return at once instead of waiting for the peer.
bool makeNonBlocking(int socket);
// Programs this process starts do not inherit the socket.
bool keepFromChildPrograms(int socket);
// The next connection waiting on a listening socket, kept from child
// programs; -1 when none is waiting any more.
int acceptConnection(int listening);

// receiveNow's answer when nothing has arrived yet.
inline constexpr std::ptrdiff_t kNothingYet = -2;
// What has arrived, up to size bytes, without waiting: the count read, 0 when
// the peer has closed its end, kNothingYet, or -1 on failure.
std::ptrdiff_t receiveNow(int socket, void *buffer, std::size_t size);

void closeSocket(int socket);

// "address:port" of the socket's far end (peer) or its own; IPv6 addresses in
// brackets, "local:N" for a local socket, "?" when it cannot be told.
std::string endpointText(int socket, bool peer);
// The port of the socket's own end; 0 when it has none.
int localPort(int socket);

} // namespace orvato::platform
