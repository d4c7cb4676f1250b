// The simulated board behind the Modbus server, on the shipped configuration,
// with a fixed sequence of random draws so every run answers alike.
#pragma once

#include <QByteArray>

#include <memory>

namespace orvato {
class BoardServer;
}

namespace orvato::fuzz {

// One server for the whole run, made on first use with its application object.
BoardServer &servedBoard();

// Runs the event loop until done() holds (or a bound of rounds passes),
// collecting what arrives on peer meanwhile. False when done() never held.
bool serveUntil(int peer, QByteArray &received, bool (*done)());

// Writes every byte to fd, then ends that direction of the stream.
void sendAndClose(int fd, const QByteArray &bytes);

} // namespace orvato::fuzz
