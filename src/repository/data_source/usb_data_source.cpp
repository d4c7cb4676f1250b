#include "repository/data_source/usb_data_source.h"

#include "utils/environment.h"
#include "utils/link_settings.h"
#include "utils/logging.h"
#include "utils/service_registry.h"

namespace orvato {

UsbDataSource::UsbDataSource(ServiceRegistry &registry, CommDataSource ports)
    : _environment(registry.get<Environment>()), _ports(std::move(ports)) {}

UsbDataSource::UsbDataSource(ServiceRegistry &registry)
    : UsbDataSource(registry, CommDataSource(registry.get<LinkSettings>(), WindowsRegistry::system())) {}

void UsbDataSource::usbLog(const QString &text) const { logTagged(lcTransport, tag, text); }

QCoro::Task<BoardResult<Unit>> UsbDataSource::connect() {
    const auto ports = _ports.getAvailableComms();
    if (ports.isError()) co_return boardError<Unit>(ports.error());
    co_return co_await connectToFirstAvailable(ports.value());
}

QCoro::Task<BoardResult<Unit>> UsbDataSource::connectToFirstAvailable(QStringList ports) {
    for (const QString &port : ports) {
        const QString device = _ports.devicePath(port);
        const bool answered = co_await _worker.run(
            [device](ModbusClient &client) {
                if (!client.connect(device)) return false;
                if (client.rawRequest() && client.receiveConfirmation()) return true;
                client.disconnect();
                return false;
            },
            false);
        if (answered) {
            usbLog(QStringLiteral("Connected to ") + port);
            co_return Unit{};
        }
        usbLog(QStringLiteral("Connection failed to ") + port);
    }
    co_return boardError<Unit>(OrvatoError(QStringLiteral("Connection failed")));
}

bool UsbDataSource::_checkDisconnected() {
    _errorCount += 1;
    if (_errorCount > _environment.maxErrorsCount()) {
        _errorCount = 0;
        return true;
    }
    return false;
}

QCoro::Task<BoardResult<QList<quint32>>> UsbDataSource::readUint32List(int address, int count) {
    using Read = ModbusClient::Outcome<QList<quint16>>;
    const Read read = co_await _worker.run([address, count](ModbusClient &client) { return client.read(address, count); },
                                           Read{std::nullopt, {}});
    if (read) co_return longWordsFromRegisters(*read.value);
    if (_checkDisconnected()) co_return boardError<QList<quint32>>(DisconnectedBoardError());
    co_return boardError<QList<quint32>>(OrvatoError(QStringLiteral("Error while reading address: ") + QString::number(address)));
}

QCoro::Task<BoardResult<Unit>> UsbDataSource::writeUint32(int address, quint32 value) {
    usbLog(QStringLiteral("writing %1 -> %2").arg(address).arg(value));
    const QList<quint16> registers{quint16(value & 0xFFFFu), quint16(value >> 16)};
    const bool written = co_await _worker.run([address, registers](ModbusClient &client) { return bool(client.write(address, registers)); }, false);
    if (written) co_return Unit{};
    co_return boardError<Unit>(OrvatoError(QStringLiteral("Write failed")));
}

QCoro::Task<void> UsbDataSource::disconnect() {
    const bool already = _worker.isClosing();
    co_await _worker.close();
    if (!already) usbLog(QStringLiteral("Disconnected"));
}

} // namespace orvato
