#include "libmodbus/modbus_client.h"

#include "libmodbus/serial_port_open.h"
#include "utils/logging.h"
#include "utils/platform/serial_line.h"

#include <modbus/modbus.h>

#include <cerrno>

namespace orvato {

namespace {

void clientLog(const QString &text) { logTagged(lcTransport, QStringLiteral("ModbusClient"), text); }

void setTimeout(modbus_t *ctx, int ms, int (*setter)(modbus_t *, uint32_t, uint32_t)) {
    setter(ctx, uint32_t(ms / 1000), uint32_t((ms % 1000) * 1000));
}

} // namespace

ModbusClient::Failure ModbusClient::lastFailure() const {
    const int e = errno;
    return Failure{e, QString::fromUtf8(modbus_strerror(e))};
}

ModbusClient::Outcome<bool> ModbusClient::connect(const QString &device) {
    disconnect();
    // Programs that do not take the port for themselves (minicom, Qt Serial Port)
    // claim it with a lock file instead.
    if (const auto holder = serialPortLockHolder(device)) {
        clientLog(QStringLiteral("Connection failed: the lock file of %1 names process %2").arg(device).arg(*holder));
        return {std::nullopt, Failure{EBUSY, QStringLiteral("Locked by process %1").arg(*holder)}};
    }
    const QByteArray path = device.toUtf8();
    modbus_t *ctx = modbus_new_rtu(path.constData(), 9600, 'N', 8, 1);
    if (!ctx) {
        const Failure failure = lastFailure();
        clientLog(QStringLiteral("Connection failed"));
        return {std::nullopt, failure};
    }
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) == -1) {
        // Taken before anything else can touch errno: it says why the port would not open.
        const Failure failure = lastFailure();
        clientLog(QStringLiteral("Connection failed"));
        modbus_free(ctx);
        return {std::nullopt, failure};
    }
    // No other program's requests may mix with ours on the line.
    platform::claimSerialLine(ctx);
    // An answer later than the response timeout may still follow; silence that
    // long after an answer means nothing else is on its way.
    uint32_t sec = 0, usec = 0;
    modbus_get_response_timeout(ctx, &sec, &usec);
    _quietMs = int(sec * 1000 + usec / 1000);
    _modbus = ctx;
    _closed = false;
    _serial = true;
    _dirty = false;
    return {true, {}};
}

bool ModbusClient::connectTcp(const QString &host, int port, int connectTimeoutMs, int responseTimeoutMs) {
    disconnect();
    const QByteArray node = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    modbus_t *ctx = modbus_new_tcp_pi(node.constData(), service.constData());
    if (!ctx) {
        clientLog(QStringLiteral("Connection failed"));
        return false;
    }
    modbus_set_slave(ctx, 1);
    // libmodbus waits for the TCP handshake as long as for a response.
    setTimeout(ctx, connectTimeoutMs, modbus_set_response_timeout);
    if (modbus_connect(ctx) == -1) {
        clientLog(QStringLiteral("Connection failed"));
        modbus_free(ctx);
        return false;
    }
    setTimeout(ctx, responseTimeoutMs, modbus_set_response_timeout);
    _modbus = ctx;
    _closed = false;
    // TCP answers carry the transaction number of their request.
    _serial = false;
    _dirty = false;
    return true;
}

void ModbusClient::note(TrafficFunction function, int address, int count, const Failure *failure, std::chrono::steady_clock::time_point start) {
    if (!_traffic) return;
    int code = 0;
    const TrafficOutcome outcome = failure ? classifyTrafficFailure(failure->errnum, &code) : TrafficOutcome::answered;
    _traffic->record(_serial ? TrafficLink::usb : TrafficLink::wifi, function, address, count, outcome, code, start);
}

ModbusClient::Outcome<QList<quint16>> ModbusClient::read(int address, int count) {
    const auto start = std::chrono::steady_clock::now();
    if (_closed) {
        const Failure closed{EBADF, QStringLiteral("The connection is closed")};
        note(TrafficFunction::read, address, count, &closed, start);
        return {std::nullopt, closed};
    }
    uint16_t buffer[125] = {};
    if (count < 0 || count > 125) return {std::nullopt, Failure{EMBMDATA, QString::fromUtf8(modbus_strerror(EMBMDATA))}};
    beforeRequest();
    const bool read = modbus_read_registers(_modbus, address, count, buffer) != -1;
    auto failure = read ? Failure{} : lastFailure();
    if (!afterAnswer(read, failure.errnum)) {
        if (read) failure = Failure{EMBBADDATA, QStringLiteral("An earlier request's answer was discarded")};
        note(TrafficFunction::read, address, count, &failure, start);
        clientLog(QStringLiteral("Error while reading the register"));
        return {std::nullopt, failure};
    }
    note(TrafficFunction::read, address, count, nullptr, start);
    QList<quint16> values(buffer, buffer + count);
    return {std::move(values), {}};
}

ModbusClient::Outcome<bool> ModbusClient::write(int address, const QList<quint16> &values) {
    const auto start = std::chrono::steady_clock::now();
    const int count = int(values.size());
    if (_closed) {
        const Failure closed{EBADF, QStringLiteral("The connection is closed")};
        note(TrafficFunction::write, address, count, &closed, start);
        return {std::nullopt, closed};
    }
    beforeRequest();
    const bool written = modbus_write_registers(_modbus, address, int(values.size()), values.constData()) != -1;
    auto failure = written ? Failure{} : lastFailure();
    if (!afterAnswer(written, failure.errnum)) {
        if (written) failure = Failure{EMBBADDATA, QStringLiteral("An earlier request's answer was discarded")};
        note(TrafficFunction::write, address, count, &failure, start);
        clientLog(QStringLiteral("Error while writing the register"));
        return {std::nullopt, failure};
    }
    note(TrafficFunction::write, address, count, nullptr, start);
    return {true, {}};
}

ModbusClient::Outcome<int> ModbusClient::rawRequest() {
    if (_closed) return {std::nullopt, Failure{EBADF, QStringLiteral("The connection is closed")}};
    const uint8_t request[6] = {1, 3, 0, 4, 0, 2};
    _probeStart = std::chrono::steady_clock::now();
    const int sent = modbus_send_raw_request(_modbus, request, 6);
    if (sent == -1) {
        auto failure = lastFailure();
        note(TrafficFunction::read, 4, 2, &failure, _probeStart);
        clientLog(QStringLiteral("Error while sending the raw request - slave: 1 function: 3 address: 4 number of registers: 2"));
        return {std::nullopt, failure};
    }
    return {sent, {}};
}

ModbusClient::Outcome<int> ModbusClient::receiveConfirmation() {
    if (_closed) return {std::nullopt, Failure{EBADF, QStringLiteral("The connection is closed")}};
    uint8_t response[260] = {}; // the largest Modbus ADU (TCP)
    const int length = modbus_receive_confirmation(_modbus, response);
    // The probe's request was sent by rawRequest, just before.
    if (length == -1) {
        auto failure = lastFailure();
        note(TrafficFunction::read, 4, 2, &failure, _probeStart);
        clientLog(QStringLiteral("Error while reciving the confirmation"));
        return {std::nullopt, failure};
    }
    note(TrafficFunction::read, 4, 2, nullptr, _probeStart);
    return {length, {}};
}

void ModbusClient::beforeRequest() {
    if (_serial && _dirty) modbus_flush(_modbus);
}

bool ModbusClient::afterAnswer(bool succeeded, int errnum) {
    if (!_serial) return succeeded;
    if (!succeeded) {
        // An exception answer is a whole frame the board sent for this request;
        // anything else (no answer, a cut or garbled one) may leave bytes behind.
        const bool exceptionAnswer = errnum >= EMBXILFUN && errnum <= EMBXGTAR;
        if (!exceptionAnswer) {
            _dirty = true;
            modbus_flush(_modbus);
        }
        return false;
    }
    if (!_dirty) return true;
    if (drain(_quietMs)) return false; // stays dirty: the next answer is checked the same way
    _dirty = false;
    return true;
}

bool ModbusClient::drain(int quietMs) { return platform::drainSerialLine(_modbus, quietMs); }

void ModbusClient::disconnect() {
    if (_closed || !_modbus) return;
    if (_serial) platform::releaseSerialLine(_modbus);
    modbus_close(_modbus);
    modbus_free(_modbus);
    _modbus = nullptr;
    _closed = true;
    _dirty = false;
}

bool ModbusClient::isLinkFailure(int errnum) {
    // libmodbus numbers its protocol errors (exception responses, bad CRC,
    // bad data) from MODBUS_ENOBASE on; below that are the system's socket errors.
    return errnum < MODBUS_ENOBASE;
}

bool ModbusClient::isRefusal(int errnum) {
    int code = 0;
    if (classifyTrafficFailure(errnum, &code) != TrafficOutcome::exception) return false;
    return code >= MODBUS_EXCEPTION_ILLEGAL_FUNCTION && code <= MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
}

} // namespace orvato
