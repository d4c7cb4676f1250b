// The simulated board served as a real Modbus slave (unit 1) on a TCP port or a
// serial line, so the window, a SCADA or a PLC can train and be tested without
// hardware. Lives on the UI thread: each request is received, answered and
// applied from the event loop, one at a time, so every client sees one board.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "functional_programming_utils/result.h"

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;
class QSocketNotifier;

namespace orvato {

class RandomSource;
class ServiceRegistry;
class SimulatedDataSource;

// The simulated board register by register, in the board's word order: the long
// word at an even address a is register a (low 16 bits) and a + 1 (high 16 bits).
class SimulatedRegisters {
public:
    // Registers from first to last, both included.
    SimulatedRegisters(SimulatedDataSource &board, int first, int last) : _board(board), _first(first), _last(last) {}

    bool contains(int address, int count) const { return count >= 1 && address >= _first && address + count - 1 <= _last; }
    // Each long word touched is read once, drifting as a read of the board does.
    QList<quint16> read(int address, int count);
    // Registers written alone keep the other half of their long word.
    void write(int address, const QList<quint16> &values);

    int first() const { return _first; }
    int last() const { return _last; }

private:
    SimulatedDataSource &_board;
    int _first;
    int _last;
};

class BoardServer final : public QObject {
    Q_OBJECT
public:
    explicit BoardServer(ServiceRegistry &registry, std::shared_ptr<RandomSource> random = nullptr, QObject *parent = nullptr);
    ~BoardServer() override;

    // Listens on host (a name or an address) and port; port 0 takes a free one.
    Result<Unit> listenTcp(const QString &host, int port);
    // Answers on a serial device at the board's 9600 baud, 8N1.
    Result<Unit> openRtu(const QString &device);
    // Stops listening and drops every client; a second call does nothing.
    void close();

    // "host:port" being listened on, or the serial device.
    QString where() const { return _where; }
    int port() const { return _port; }
    int clientCount() const { return int(_clients.size()); }

signals:
    // peer: "address:port" of a TCP client.
    void clientConnected(const QString &peer);
    void clientLeft(const QString &peer);
    // The serial line failed for good (unplugged, hung up); the server has closed.
    void lineLost(const QString &reason);

private:
    struct Client {
        QString peer;
        QSocketNotifier *notifier = nullptr;
    };
    enum class Outcome { answered, ignored, dropConnection };

    void accept();
    void serveClient(int fd);
    // The frame's length once all its bytes are in, or -1 when they never came.
    int completeTcpFrame(int fd, quint8 *request, int length);
    void serveLine();
    void dropClient(int fd);
    // Answers one received frame of length bytes.
    Outcome answer(const quint8 *request, int length);
    Outcome exception(const quint8 *request, int code);

    std::unique_ptr<SimulatedDataSource> _board;
    std::optional<SimulatedRegisters> _registers;
    modbus_t *_modbus = nullptr;
    modbus_mapping_t *_mapping = nullptr;
    bool _rtu = false;
    int _listenFd = -1;
    QSocketNotifier *_listenNotifier = nullptr;
    QSocketNotifier *_lineNotifier = nullptr;
    QHash<int, Client> _clients;
    QString _where;
    int _port = 0;
};

} // namespace orvato
