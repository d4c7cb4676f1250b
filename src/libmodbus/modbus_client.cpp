#include "libmodbus/modbus_client.h"

#include "utils/logging.h"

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

bool ModbusClient::connect(const QString &device) {
    disconnect();
    const QByteArray path = device.toUtf8();
    modbus_t *ctx = modbus_new_rtu(path.constData(), 9600, 'N', 8, 1);
    if (!ctx) {
        clientLog(QStringLiteral("Connection failed"));
        return false;
    }
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) == -1) {
        clientLog(QStringLiteral("Connection failed"));
        modbus_free(ctx);
        return false;
    }
    _modbus = ctx;
    _closed = false;
    return true;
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
    return true;
}

ModbusClient::Outcome<QList<quint16>> ModbusClient::read(int address, int count) {
    if (_closed) return {std::nullopt, Failure{EBADF, QStringLiteral("The connection is closed")}};
    uint16_t buffer[125] = {};
    if (count < 0 || count > 125 || modbus_read_registers(_modbus, address, count, buffer) == -1) {
        auto failure = count < 0 || count > 125 ? Failure{EMBMDATA, QString::fromUtf8(modbus_strerror(EMBMDATA))} : lastFailure();
        clientLog(QStringLiteral("Error while reading the register"));
        return {std::nullopt, failure};
    }
    QList<quint16> values(buffer, buffer + count);
    return {std::move(values), {}};
}

ModbusClient::Outcome<bool> ModbusClient::write(int address, const QList<quint16> &values) {
    if (_closed) return {std::nullopt, Failure{EBADF, QStringLiteral("The connection is closed")}};
    if (modbus_write_registers(_modbus, address, int(values.size()), values.constData()) == -1) {
        auto failure = lastFailure();
        clientLog(QStringLiteral("Error while writing the register"));
        return {std::nullopt, failure};
    }
    return {true, {}};
}

ModbusClient::Outcome<int> ModbusClient::rawRequest() {
    if (_closed) return {std::nullopt, Failure{EBADF, QStringLiteral("The connection is closed")}};
    const uint8_t request[6] = {1, 3, 0, 4, 0, 2};
    const int sent = modbus_send_raw_request(_modbus, request, 6);
    if (sent == -1) {
        auto failure = lastFailure();
        clientLog(QStringLiteral("Error while sending the raw request - slave: 1 function: 3 address: 4 number of registers: 2"));
        return {std::nullopt, failure};
    }
    return {sent, {}};
}

ModbusClient::Outcome<int> ModbusClient::receiveConfirmation() {
    if (_closed) return {std::nullopt, Failure{EBADF, QStringLiteral("The connection is closed")}};
    uint8_t response[260] = {}; // the largest Modbus ADU (TCP)
    const int length = modbus_receive_confirmation(_modbus, response);
    if (length == -1) {
        auto failure = lastFailure();
        clientLog(QStringLiteral("Error while reciving the confirmation"));
        return {std::nullopt, failure};
    }
    return {length, {}};
}

void ModbusClient::disconnect() {
    if (_closed || !_modbus) return;
    modbus_close(_modbus);
    modbus_free(_modbus);
    _modbus = nullptr;
    _closed = true;
}

bool ModbusClient::isLinkFailure(int errnum) {
    // libmodbus numbers its protocol errors (exception responses, bad CRC,
    // bad data) from MODBUS_ENOBASE on; below that are the system's socket errors.
    return errnum < MODBUS_ENOBASE;
}

} // namespace orvato
