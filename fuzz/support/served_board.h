// The simulated board behind the Modbus server, on the shipped configuration.
// Each input gets a board as it starts: its registers, its random draws from
// a fixed seed and a clock that stands still, so what one input wrote or drew
// never reaches the next and a finding reproduces from its file alone.
#pragma once

#include <QByteArray>

#include <memory>

namespace orvato {
class BoardServer;
class ServiceRegistry;
}

namespace orvato::fuzz {

// A new server on a new board; the configuration is read once per run.
class ServedBoard {
public:
    ServedBoard();
    ~ServedBoard();
    BoardServer &server() { return *_server; }

private:
    std::unique_ptr<ServiceRegistry> _registry;
    std::unique_ptr<BoardServer> _server;
};

// Runs the event loop until done() holds (or a bound of rounds passes),
// collecting what arrives on peer meanwhile. False when done() never held.
bool serveUntil(int peer, QByteArray &received, bool (*done)());

// Writes every byte to fd, then ends that direction of the stream.
void sendAndClose(int fd, const QByteArray &bytes);

} // namespace orvato::fuzz
