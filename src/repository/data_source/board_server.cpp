#include "repository/data_source/board_server.h"

#include "boards/board_configuration.h"
#include "repository/data_source/simulated_data_source.h"
#include "utils/clock.h"
#include "utils/platform/serial_line.h"
#include "utils/platform/socket_io.h"
#include "utils/service_registry.h"

#include <QSocketNotifier>

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>

namespace orvato {

namespace {

constexpr int kUnit = 1;
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxWriteRegisters = 123;
// Transaction, protocol and length: the part of a TCP frame that says how long it is.
constexpr int kMbapHeader = 6;

int be16(const quint8 *p) { return (int(p[0]) << 8) | int(p[1]); }

QString errnoText(int e) { return QString::fromUtf8(modbus_strerror(e)); }

// "address:port" of a socket's far (or near) end; IPv6 addresses in brackets.
QString endpointText(int fd, bool peer) { return QString::fromStdString(platform::endpointText(fd, peer)); }

QString unsupportedLine(const QString &what) { return QStringLiteral("cannot serve %1: serving a serial line is not supported on this system").arg(what); }

} // namespace

QList<quint16> SimulatedRegisters::read(int address, int count) {
    QList<quint16> out;
    out.reserve(count);
    int base = -1;
    quint32 word = 0;
    for (int r = address; r < address + count; ++r) {
        if ((r & ~1) != base) {
            base = r & ~1;
            word = _board.valueAt(base);
        }
        out.append(r == base ? quint16(word & 0xFFFF) : quint16(word >> 16));
    }
    return out;
}

void SimulatedRegisters::write(int address, const QList<quint16> &values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int r = address + int(i);
        const int base = r & ~1;
        // Outside the table (a demonstration board's word never written) the other half is 0.
        const quint32 word = _board.fakeCache().value(base, 0);
        _board.store(base, r == base ? (word & 0xFFFF0000u) | values[i] : (word & 0xFFFFu) | (quint32(values[i]) << 16));
    }
}

BoardServer::BoardServer(ServiceRegistry &registry, std::shared_ptr<RandomSource> random, QObject *parent)
    : QObject(parent), _board(std::make_unique<SimulatedDataSource>(registry, std::move(random), SimulatedDataSource::Mode::standIn)),
      _clock(registry.get<Clock>()) {
    static_assert(kMaxFrame == MODBUS_MAX_ADU_LENGTH);
    const auto &config = registry.get<BoardConfiguration>();
    // The map's last entry is a long word: its high half is one register further.
    _registers.emplace(*_board, config.firstRegisterAddress(), config.lastRegisterAddress() + 1);
    _mapping = modbus_mapping_new_start_address(0, 0, 0, 0, unsigned(_registers->first()), unsigned(_registers->last() - _registers->first() + 1), 0, 0);
}

BoardServer::~BoardServer() {
    close();
    if (_mapping) modbus_mapping_free(_mapping);
}

void BoardServer::setSerialNumber(quint32 serial) { _board->setSerialNumber(serial); }

Result<Unit> BoardServer::listenTcp(const QString &host, int port) {
    close();
    const QByteArray node = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    _modbus = modbus_new_tcp_pi(node.constData(), service.constData());
    if (!_modbus) return Result<Unit>::err(QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(errnoText(errno)));
    _listenFd = modbus_tcp_pi_listen(_modbus, kMaxClients);
    // A caller gone before we take its connection must not leave accept() waiting.
    if (_listenFd != -1 && (!platform::makeNonBlocking(_listenFd) || !platform::keepFromChildPrograms(_listenFd))) {
        const int e = errno;
        platform::closeSocket(_listenFd);
        _listenFd = -1;
        errno = e;
    }
    if (_listenFd == -1) {
        const int e = errno;
        modbus_free(_modbus);
        _modbus = nullptr;
        return Result<Unit>::err(QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(errnoText(e)));
    }
    _rtu = false;
    _port = platform::localPort(_listenFd);
    _where = endpointText(_listenFd, false);
    _listenNotifier = new QSocketNotifier(_listenFd, QSocketNotifier::Read, this);
    connect(_listenNotifier, &QSocketNotifier::activated, this, &BoardServer::accept);
    return Result<Unit>::ok(Unit{});
}

Result<Unit> BoardServer::adoptClient(int fd) {
    if (fd < 0) return Result<Unit>::err(QStringLiteral("no client to serve"));
    if (_clients.count(fd)) return Result<Unit>::err(QStringLiteral("descriptor %1 is served already").arg(fd));
    if (_rtu) {
        platform::closeSocket(fd);
        return Result<Unit>::err(QStringLiteral("%1 is served as a serial line, not to TCP clients").arg(_where));
    }
    if (!_modbus) {
        // Answers are built by a TCP context; making one opens nothing.
        _modbus = modbus_new_tcp_pi(nullptr, "502");
        if (!_modbus) {
            const int e = errno;
            platform::closeSocket(fd);
            return Result<Unit>::err(QStringLiteral("cannot serve descriptor %1: %2").arg(fd).arg(errnoText(e)));
        }
    }
    return takeClient(fd, endpointText(fd, true));
}

Result<Unit> BoardServer::openRtu(const QString &device) {
    close();
    if (!platform::serialLineWatchable()) return Result<Unit>::err(unsupportedLine(device));
    const QByteArray path = device.toUtf8();
    modbus_t *modbus = modbus_new_rtu(path.constData(), 9600, 'N', 8, 1);
    if (!modbus) return Result<Unit>::err(QStringLiteral("cannot open %1: %2").arg(device, errnoText(errno)));
    if (modbus_connect(modbus) == -1) {
        const int e = errno;
        modbus_free(modbus);
        return Result<Unit>::err(QStringLiteral("cannot open %1: %2").arg(device, errnoText(e)));
    }
    return openLine(modbus, device, false);
}

Result<Unit> BoardServer::serveRtuStream(int fd) {
    close();
    if (fd < 0) return Result<Unit>::err(QStringLiteral("no stream to serve"));
    if (!platform::serialLineWatchable()) {
        platform::closeSocket(fd);
        return Result<Unit>::err(unsupportedLine(QStringLiteral("descriptor %1").arg(fd)));
    }
    // The device name is only kept, never opened: fd stands for the line.
    modbus_t *modbus = modbus_new_rtu("stream", 9600, 'N', 8, 1);
    if (!modbus) {
        const int e = errno;
        platform::closeSocket(fd);
        return Result<Unit>::err(QStringLiteral("cannot serve descriptor %1: %2").arg(fd).arg(errnoText(e)));
    }
    modbus_set_socket(modbus, fd);
    return openLine(modbus, QStringLiteral("descriptor %1").arg(fd), true);
}

Result<Unit> BoardServer::openLine(modbus_t *modbus, const QString &where, bool adopted) {
    _modbus = modbus;
    modbus_set_slave(_modbus, kUnit);
    // The event loop waits while libmodbus gathers a frame: a line gone quiet
    // mid-frame holds it only this long.
    modbus_set_byte_timeout(_modbus, 0, kRtuByteGapMs * 1000);
    _rtu = true;
    _lineAdopted = adopted;
    _where = where;
    _lineNotifier = new QSocketNotifier(modbus_get_socket(_modbus), QSocketNotifier::Read, this);
    connect(_lineNotifier, &QSocketNotifier::activated, this, &BoardServer::serveLine);
    return Result<Unit>::ok(Unit{});
}

void BoardServer::close() {
    while (!_clients.empty()) dropClient(_clients.begin()->first);
    // Later: close() may run inside a notifier's own signal.
    for (QSocketNotifier **n : {&_listenNotifier, &_lineNotifier}) {
        if (!*n) continue;
        (*n)->setEnabled(false);
        (*n)->deleteLater();
        *n = nullptr;
    }
    if (_listenFd != -1) platform::closeSocket(_listenFd);
    _listenFd = -1;
    if (_modbus) {
        // Over TCP the context only ever borrowed the client sockets, closed above;
        // a stream handed over has no line settings of ours to restore.
        if (_rtu && _lineAdopted)
            platform::closeSocket(modbus_get_socket(_modbus));
        else if (_rtu)
            modbus_close(_modbus);
        modbus_free(_modbus);
        _modbus = nullptr;
    }
    _rtu = false;
    _lineAdopted = false;
}

void BoardServer::accept() {
    const int fd = platform::acceptConnection(_listenFd);
    if (fd == -1) return; // the caller gave up before we took it
    (void)takeClient(fd, endpointText(fd, true));
}

Result<Unit> BoardServer::takeClient(int fd, const QString &peer) {
    if (int(_clients.size()) >= kMaxClients) {
        platform::closeSocket(fd);
        emit clientRefused(peer);
        return Result<Unit>::err(QStringLiteral("%1 refused: %2 clients are served already").arg(peer).arg(kMaxClients));
    }
    // Bytes are taken as they come and an answer never waits for its reader.
    if (!platform::makeNonBlocking(fd)) {
        const int e = errno;
        platform::closeSocket(fd);
        return Result<Unit>::err(QStringLiteral("cannot serve %1: %2").arg(peer, errnoText(e)));
    }
    Client &client = _clients[fd];
    client.peer = peer;
    client.serial = ++_serials;
    client.lastRequestMs = _clock.monotonicMs();
    client.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(client.notifier, &QSocketNotifier::activated, this, [this, fd] { serveClient(fd); });
    watchClient(fd);
    emit clientConnected(peer);
    return Result<Unit>::ok(Unit{});
}

void BoardServer::dropClient(int fd, const QString &reason) {
    const auto it = _clients.find(fd);
    if (it == _clients.end()) return;
    const QString peer = it->second.peer;
    QSocketNotifier *notifier = it->second.notifier;
    _clients.erase(it);
    notifier->setEnabled(false);
    notifier->deleteLater(); // this may be its own signal
    platform::closeSocket(fd);
    if (!reason.isEmpty()) emit clientDropped(peer, reason);
    emit clientLeft(peer);
}

void BoardServer::serveClient(int fd) {
    const auto it = _clients.find(fd);
    if (it == _clients.end()) return;
    Client &client = it->second;
    quint8 *frame = client.frame.data();
    // Only this frame's bytes are taken: a request queued behind it waits in the
    // socket for the next turn of the event loop, where the other clients come first.
    for (;;) {
        const int want = client.have < kMbapHeader ? kMbapHeader - client.have : kMbapHeader + be16(frame + 4) - client.have;
        if (want == 0) break;
        const std::ptrdiff_t n = platform::receiveNow(fd, frame + client.have, size_t(want));
        if (n == 0) return dropClient(fd); // the client closed its end
        if (n == platform::kNothingYet) return; // the rest comes later, or never: see watchClient
        if (n < 0) return dropClient(fd);
        const bool first = client.have == 0;
        client.have += int(n);
        if (first) {
            // Watched once it holds bytes, so the frame's own deadline counts.
            client.frameStartMs = _clock.monotonicMs();
            watchClient(fd);
        }
        if (client.have != kMbapHeader) continue;
        // The header alone says where the frame ends; one that cannot be Modbus TCP
        // leaves the stream out of step for good.
        if (be16(frame + 2) != 0) return dropClient(fd, QStringLiteral("not Modbus TCP (protocol %1)").arg(be16(frame + 2)));
        const int length = be16(frame + 4);
        if (length < 2 || kMbapHeader + length > kMaxFrame)
            return dropClient(fd, QStringLiteral("a frame of %1 bytes is no Modbus TCP frame").arg(kMbapHeader + length));
    }
    const int length = client.have;
    client.have = 0;
    client.lastRequestMs = _clock.monotonicMs();
    modbus_set_socket(_modbus, fd);
    const Outcome outcome = answer(frame, length);
    const int e = errno;
    modbus_set_socket(_modbus, -1);
    // A client that leaves its answers unread fills its socket until one fails.
    if (outcome == Outcome::dropConnection) dropClient(fd, QStringLiteral("its answer could not be sent: %1").arg(errnoText(e)));
}

qint64 BoardServer::deadlineOf(const Client &client) const {
    const qint64 idle = client.lastRequestMs + kIdleMs;
    return client.have > 0 ? std::min(idle, client.frameStartMs + kFrameMs) : idle;
}

void BoardServer::watchClient(int fd) {
    Client &client = _clients.at(fd);
    const qint64 due = deadlineOf(client);
    if (client.watchDueMs != -1 && client.watchDueMs <= due) return; // that check comes first and looks again
    client.watchDueMs = due;
    _clock.schedule(due - _clock.monotonicMs(), this, [this, fd, serial = client.serial, due] { checkClient(fd, serial, due); });
}

void BoardServer::checkClient(int fd, quint64 serial, qint64 due) {
    const auto it = _clients.find(fd);
    // Another client on a reused descriptor, or a check an earlier deadline replaced.
    if (it == _clients.end() || it->second.serial != serial || it->second.watchDueMs != due) return;
    Client &client = it->second;
    client.watchDueMs = -1;
    const qint64 now = _clock.monotonicMs();
    if (client.have > 0 && now >= client.frameStartMs + kFrameMs)
        return dropClient(fd, QStringLiteral("a frame left unfinished for %1 s").arg(kFrameMs / 1000));
    if (now >= client.lastRequestMs + kIdleMs) return dropClient(fd, QStringLiteral("no request for %1 s").arg(kIdleMs / 1000));
    watchClient(fd);
}

void BoardServer::serveLine() {
    quint8 request[MODBUS_MAX_ADU_LENGTH];
    const int length = modbus_receive(_modbus, request);
    if (length > 0) {
        answer(request, length);
        return;
    }
    if (length == 0) return; // a frame for another slave
    const int e = errno;
    if (e == EMBBADCRC || e == EMBBADDATA || e == ETIMEDOUT || e == EMBBADSLAVE) {
        // Noise or a cut frame: resynchronise on the next silence.
        modbus_flush(_modbus);
        return;
    }
    const QString reason = QStringLiteral("%1: %2").arg(_where, errnoText(e));
    close();
    emit lineLost(reason);
}

BoardServer::Outcome BoardServer::replied(int rc) const {
    // A TCP answer sent in part leaves the stream out of step; a serial line just moves on.
    return rc == -1 && !_rtu ? Outcome::dropConnection : Outcome::answered;
}

BoardServer::Outcome BoardServer::exception(const quint8 *request, int code) { return replied(modbus_reply_exception(_modbus, request, unsigned(code))); }

BoardServer::Outcome BoardServer::answer(const quint8 *request, int length) {
    const int h = modbus_get_header_length(_modbus);
    // Function code and data end before the CRC on a serial line.
    const int end = _rtu ? length - 2 : length;
    if (end < h + 1) return Outcome::ignored; // a TCP frame is never that short: its framing says so
    // Function codes run from 1 to 127: an exception answer sets the top bit,
    // which a code that already has it cannot show. No request: no answer.
    const quint8 function = request[h];
    if (function == 0 || function >= 0x80) return Outcome::ignored;
    const int unit = request[h - 1];
    bool broadcast = false;
    if (_rtu) {
        broadcast = unit == 0; // libmodbus has already ignored other slaves
    } else if (unit != kUnit && unit != 0 && unit != 0xFF) {
        // 0 and 255 are how masters address a device directly on TCP.
        return exception(request, MODBUS_EXCEPTION_GATEWAY_TARGET);
    }
    const quint8 *data = request + h + 1;
    const int dataLength = end - h - 1;

    // libmodbus builds an answer from the request's own bytes: each request must
    // be exactly as long as its function says.
    switch (function) {
    case 0x03: { // read holding registers
        if (broadcast) return Outcome::ignored;
        if (dataLength != 4) return exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        const int address = be16(data);
        const int count = be16(data + 2);
        if (count < 1 || count > kMaxReadRegisters) return exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        if (!_registers->contains(address, count)) return exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
        const QList<quint16> values = _registers->read(address, count);
        for (int i = 0; i < count; ++i) _mapping->tab_registers[address - _registers->first() + i] = values[i];
        return replied(modbus_reply(_modbus, request, length, _mapping));
    }
    case 0x06: { // write single register
        if (dataLength != 4) return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        const int address = be16(data);
        if (!_registers->contains(address, 1)) return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
        _registers->write(address, {quint16(be16(data + 2))});
        if (broadcast) return Outcome::ignored;
        return replied(modbus_reply(_modbus, request, length, _mapping));
    }
    case 0x10: { // write multiple registers
        if (dataLength < 5) return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        const int address = be16(data);
        const int count = be16(data + 2);
        const int bytes = data[4];
        if (count < 1 || count > kMaxWriteRegisters || bytes != 2 * count || dataLength - 5 != bytes)
            return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        if (!_registers->contains(address, count)) return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
        QList<quint16> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i) values.append(quint16(be16(data + 5 + 2 * i)));
        _registers->write(address, values);
        if (broadcast) return Outcome::ignored;
        return replied(modbus_reply(_modbus, request, length, _mapping));
    }
    default:
        return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    }
}

} // namespace orvato
