#include "repository/data_source/board_server.h"

#include "boards/board_configuration.h"
#include "repository/data_source/simulated_data_source.h"
#include "utils/service_registry.h"

#include <QSocketNotifier>

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvato {

namespace {

constexpr int kUnit = 1;
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxWriteRegisters = 123;

int be16(const quint8 *p) { return (int(p[0]) << 8) | int(p[1]); }

QString errnoText(int e) { return QString::fromUtf8(modbus_strerror(e)); }

// "address:port" of a socket's far (or near) end; IPv6 addresses in brackets.
QString endpointText(int fd, bool peer) {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &length) : ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    if (rc != 0) return QStringLiteral("?");
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&addr);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        return QStringLiteral("%1:%2").arg(QString::fromLatin1(text)).arg(ntohs(in->sin_port));
    }
    if (addr.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&addr);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return QStringLiteral("[%1]:%2").arg(QString::fromLatin1(text)).arg(ntohs(in6->sin6_port));
    }
    return QStringLiteral("?");
}

int portOf(int fd) {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) return 0;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in *>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_port);
    return 0;
}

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
        // A long word never written reads as a fresh random value below 200: its high half is 0.
        const quint32 word = _board.fakeCache().value(base, 0);
        _board.store(base, r == base ? (word & 0xFFFF0000u) | values[i] : (word & 0xFFFFu) | (quint32(values[i]) << 16));
    }
}

BoardServer::BoardServer(ServiceRegistry &registry, std::shared_ptr<RandomSource> random, QObject *parent)
    : QObject(parent), _board(std::make_unique<SimulatedDataSource>(registry, std::move(random))) {
    const auto &config = registry.get<BoardConfiguration>();
    // The map's last entry is a long word: its high half is one register further.
    _registers.emplace(*_board, config.firstRegisterAddress(), config.lastRegisterAddress() + 1);
    _mapping = modbus_mapping_new_start_address(0, 0, 0, 0, unsigned(_registers->first()), unsigned(_registers->last() - _registers->first() + 1), 0, 0);
}

BoardServer::~BoardServer() {
    close();
    if (_mapping) modbus_mapping_free(_mapping);
}

Result<Unit> BoardServer::listenTcp(const QString &host, int port) {
    close();
    const QByteArray node = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    _modbus = modbus_new_tcp_pi(node.constData(), service.constData());
    if (!_modbus) return Result<Unit>::err(QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(errnoText(errno)));
    _listenFd = modbus_tcp_pi_listen(_modbus, 16);
    if (_listenFd == -1) {
        const int e = errno;
        modbus_free(_modbus);
        _modbus = nullptr;
        return Result<Unit>::err(QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(errnoText(e)));
    }
    _rtu = false;
    _port = portOf(_listenFd);
    _where = endpointText(_listenFd, false);
    _listenNotifier = new QSocketNotifier(_listenFd, QSocketNotifier::Read, this);
    connect(_listenNotifier, &QSocketNotifier::activated, this, &BoardServer::accept);
    return Result<Unit>::ok(Unit{});
}

Result<Unit> BoardServer::openRtu(const QString &device) {
    close();
    const QByteArray path = device.toUtf8();
    _modbus = modbus_new_rtu(path.constData(), 9600, 'N', 8, 1);
    if (!_modbus) return Result<Unit>::err(QStringLiteral("cannot open %1: %2").arg(device, errnoText(errno)));
    modbus_set_slave(_modbus, kUnit);
    if (modbus_connect(_modbus) == -1) {
        const int e = errno;
        modbus_free(_modbus);
        _modbus = nullptr;
        return Result<Unit>::err(QStringLiteral("cannot open %1: %2").arg(device, errnoText(e)));
    }
    _rtu = true;
    _where = device;
    _lineNotifier = new QSocketNotifier(modbus_get_socket(_modbus), QSocketNotifier::Read, this);
    connect(_lineNotifier, &QSocketNotifier::activated, this, &BoardServer::serveLine);
    return Result<Unit>::ok(Unit{});
}

void BoardServer::close() {
    while (!_clients.isEmpty()) dropClient(_clients.begin().key());
    // Later: close() may run inside a notifier's own signal.
    for (QSocketNotifier **n : {&_listenNotifier, &_lineNotifier}) {
        if (!*n) continue;
        (*n)->setEnabled(false);
        (*n)->deleteLater();
        *n = nullptr;
    }
    if (_listenFd != -1) ::close(_listenFd);
    _listenFd = -1;
    if (_modbus) {
        // Over TCP the context only ever borrowed the client sockets, closed above.
        if (_rtu) modbus_close(_modbus);
        modbus_free(_modbus);
        _modbus = nullptr;
    }
}

void BoardServer::accept() {
    // libmodbus 3.1.6 closes the socket it is given when accept fails: give it a copy.
    int listening = ::dup(_listenFd);
    const int fd = listening == -1 ? -1 : modbus_tcp_pi_accept(_modbus, &listening);
    if (listening != -1) ::close(listening);
    if (fd == -1) return; // the caller gave up before we took it
    Client client{endpointText(fd, true), new QSocketNotifier(fd, QSocketNotifier::Read, this)};
    connect(client.notifier, &QSocketNotifier::activated, this, [this, fd] { serveClient(fd); });
    _clients.insert(fd, client);
    emit clientConnected(client.peer);
}

void BoardServer::dropClient(int fd) {
    const auto it = _clients.find(fd);
    if (it == _clients.end()) return;
    const Client client = *it;
    _clients.erase(it);
    client.notifier->setEnabled(false);
    client.notifier->deleteLater(); // this may be its own signal
    ::close(fd);
    emit clientLeft(client.peer);
}

void BoardServer::serveClient(int fd) {
    quint8 request[MODBUS_MAX_ADU_LENGTH];
    modbus_set_socket(_modbus, fd);
    // Waits for the rest of a frame whose first bytes came, at most libmodbus's
    // byte timeout; a client that has left or sends half a frame is dropped.
    int length = modbus_receive(_modbus, request);
    if (length > 0) length = completeTcpFrame(fd, request, length);
    const bool drop = length <= 0 || answer(request, length) == Outcome::dropConnection;
    modbus_set_socket(_modbus, -1);
    if (drop) dropClient(fd);
}

int BoardServer::completeTcpFrame(int fd, quint8 *request, int length) {
    // libmodbus sizes a request by its function code; for a function it does not
    // know, the header's length field says where the frame ends.
    const int declared = be16(request + 4) + 6;
    if (length < 8 || be16(request + 2) != 0 || declared <= length || declared > MODBUS_MAX_ADU_LENGTH) return length;
    while (length < declared) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 500) <= 0) return -1;
        const ssize_t n = ::recv(fd, request + length, size_t(declared - length), 0);
        if (n <= 0) return -1;
        length += int(n);
    }
    return length;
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

BoardServer::Outcome BoardServer::exception(const quint8 *request, int code) {
    modbus_reply_exception(_modbus, request, unsigned(code));
    return Outcome::answered;
}

BoardServer::Outcome BoardServer::answer(const quint8 *request, int length) {
    const int h = modbus_get_header_length(_modbus);
    // Function code and data end before the CRC on a serial line.
    const int end = _rtu ? length - 2 : length;
    if (end < h + 1) return _rtu ? Outcome::ignored : Outcome::dropConnection;
    const int unit = request[h - 1];
    bool broadcast = false;
    if (_rtu) {
        broadcast = unit == 0; // libmodbus has already ignored other slaves
    } else {
        // A frame that is not Modbus TCP leaves the stream out of step: end the connection.
        if (be16(request + 2) != 0 || be16(request + 4) != length - 6) return Outcome::dropConnection;
        // 0 and 255 are how masters address a device directly on TCP.
        if (unit != kUnit && unit != 0 && unit != 0xFF) return exception(request, MODBUS_EXCEPTION_GATEWAY_TARGET);
    }
    const quint8 function = request[h];
    const quint8 *data = request + h + 1;
    const int dataLength = end - h - 1;

    switch (function) {
    case 0x03: { // read holding registers
        if (dataLength < 4) return exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        const int address = be16(data);
        const int count = be16(data + 2);
        if (broadcast) return Outcome::ignored;
        if (count < 1 || count > kMaxReadRegisters) return exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        if (!_registers->contains(address, count)) return exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
        const QList<quint16> values = _registers->read(address, count);
        for (int i = 0; i < count; ++i) _mapping->tab_registers[address - _registers->first() + i] = values[i];
        modbus_reply(_modbus, request, length, _mapping);
        return Outcome::answered;
    }
    case 0x06: { // write single register
        if (dataLength < 4) return exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        const int address = be16(data);
        if (!_registers->contains(address, 1)) return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
        _registers->write(address, {quint16(be16(data + 2))});
        if (broadcast) return Outcome::ignored;
        modbus_reply(_modbus, request, length, _mapping);
        return Outcome::answered;
    }
    case 0x10: { // write multiple registers
        if (dataLength < 5) return exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        const int address = be16(data);
        const int count = be16(data + 2);
        const int bytes = data[4];
        if (count < 1 || count > kMaxWriteRegisters || bytes != 2 * count || dataLength - 5 < bytes)
            return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        if (!_registers->contains(address, count)) return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
        QList<quint16> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i) values.append(quint16(be16(data + 5 + 2 * i)));
        _registers->write(address, values);
        if (broadcast) return Outcome::ignored;
        modbus_reply(_modbus, request, length, _mapping);
        return Outcome::answered;
    }
    default:
        return broadcast ? Outcome::ignored : exception(request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    }
}

} // namespace orvato
