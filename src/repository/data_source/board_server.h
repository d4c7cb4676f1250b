// The simulated board served as a real Modbus slave (unit 1) on a TCP port or a
// serial line, so the window, a SCADA or a PLC can train and be tested without
// hardware. It stands in for a board: each register holds one value until
// written (SimulatedDataSource::Mode::standIn). Lives on the UI thread: each request is received, answered and
// applied from the event loop, one at a time, so every client sees one board.
// A TCP client's bytes are gathered as they come, never waited for, so a slow or
// hostile client holds up no one else.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "functional_programming_utils/result.h"

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;
class QSocketNotifier;

namespace orvato {

class Clock;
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
    // TCP clients served at once; one more is accepted, told nothing and closed.
    static constexpr int kMaxClients = 16;
    // A TCP client without a request for this long is dropped, so silent
    // clients cannot hold every place.
    static constexpr qint64 kIdleMs = 60'000;
    // The rest of a TCP frame must follow its first byte within this.
    static constexpr qint64 kFrameMs = 2'000;
    // On a serial line, the longest silence inside one frame.
    static constexpr int kRtuByteGapMs = 100;

    explicit BoardServer(ServiceRegistry &registry, std::shared_ptr<RandomSource> random = nullptr, QObject *parent = nullptr);
    ~BoardServer() override;

    // Listens on host (a name or an address) and port; port 0 takes a free one.
    Result<Unit> listenTcp(const QString &host, int port);
    // Serves a connected stream socket (TCP or a socketpair end) exactly as an
    // accepted TCP client, listening or not; takes fd and closes it when the
    // client is dropped. Refused (fd closed) while serving a serial line or
    // kMaxClients clients.
    Result<Unit> adoptClient(int fd);
    // Answers on a serial device at the board's 9600 baud, 8N1. Refused where
    // the event loop cannot watch a serial line (Windows).
    Result<Unit> openRtu(const QString &device);
    // Answers Modbus RTU frames on an open byte stream (a socket, a pipe's
    // pair, a pty) as on a serial line, without touching its line settings;
    // takes fd. The end of the stream is a lost line. Refused as openRtu is.
    Result<Unit> serveRtuStream(int fd);
    // The serial number the served board answers (a stand-in's own otherwise).
    void setSerialNumber(quint32 serial);
    // The board served, for what is set up before serving (its planned load steps).
    SimulatedDataSource &board() { return *_board; }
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
    // A connection turned away because kMaxClients are served.
    void clientRefused(const QString &peer);
    // The server ended a client's connection (before clientLeft): reason says why.
    void clientDropped(const QString &peer, const QString &reason);
    // The serial line failed for good (unplugged, hung up); the server has closed.
    void lineLost(const QString &reason);

private:
    // Modbus TCP's longest frame (MODBUS_MAX_ADU_LENGTH): header, unit and PDU.
    static constexpr int kMaxFrame = 260;

    struct Client {
        QString peer;
        QSocketNotifier *notifier = nullptr;
        quint64 serial = 0;              // tells a later client on the same descriptor apart
        std::array<quint8, kMaxFrame> frame{};
        int have = 0;                    // bytes of the frame received so far
        qint64 lastRequestMs = 0;        // monotonic
        qint64 frameStartMs = 0;         // when its first byte came
        qint64 watchDueMs = -1;          // the deadline a check is scheduled for, or -1
    };
    enum class Outcome { answered, ignored, dropConnection };

    Result<Unit> openLine(modbus_t *modbus, const QString &where, bool adopted);
    void accept();
    Result<Unit> takeClient(int fd, const QString &peer);
    void serveClient(int fd);
    // Drops the client when its frame or its silence has lasted too long,
    // otherwise looks again at its next deadline.
    void watchClient(int fd);
    void checkClient(int fd, quint64 serial, qint64 due);
    qint64 deadlineOf(const Client &client) const;
    void serveLine();
    // reason empty: the client left or the server closes.
    void dropClient(int fd, const QString &reason = QString());
    // Answers one received frame of length bytes.
    Outcome answer(const quint8 *request, int length);
    Outcome exception(const quint8 *request, int code);
    Outcome replied(int rc) const;

    std::unique_ptr<SimulatedDataSource> _board;
    std::optional<SimulatedRegisters> _registers;
    Clock &_clock;
    modbus_t *_modbus = nullptr;
    modbus_mapping_t *_mapping = nullptr;
    bool _rtu = false;
    bool _lineAdopted = false; // a stream handed over: its settings are not ours to restore
    int _listenFd = -1;
    QSocketNotifier *_listenNotifier = nullptr;
    QSocketNotifier *_lineNotifier = nullptr;
    std::map<int, Client> _clients; // nodes stay put while a client is served
    quint64 _serials = 0;
    QString _where;
    int _port = 0;
};

} // namespace orvato
