/*
 * Finds the serial port on which a board answers, then carries 32-bit values to and from it as
 * pairs of 16-bit registers. Each bus operation is a lambda handed to the worker, which passes in
 * its Modbus client; the awaiting coroutine turns the outcome into a BoardResult. The lambdas
 * capture copies, not the object, so the error count and port name are touched outside them. Reads
 * and writes rely on the client the port scan left connected.
 */
#include "repository/data_source/usb_data_source.h"

#include "libmodbus/serial_port_open.h"
#include "utils/environment.h"
#include "utils/link_settings.h"
#include "utils/logging.h"
#include "utils/service_registry.h"

namespace orvato {

UsbDataSource::UsbDataSource(ServiceRegistry &registry, CommDataSource ports)
    : _environment(registry.get<Environment>()), _ports(std::move(ports)), _traffic(busTrafficOf(registry)) {}

UsbDataSource::UsbDataSource(ServiceRegistry &registry)
    : UsbDataSource(registry, CommDataSource(registry.get<LinkSettings>(), WindowsRegistry::system())) {}

void UsbDataSource::usbLog(const QString &text) const { logTagged(lcTransport, tag, text); }

QCoro::Task<BoardResult<Unit>> UsbDataSource::connect() {
    const auto ports = _ports.getAvailableComms();
    if (ports.isError()) co_return boardError<Unit>(ports.error());
    // g++ 12 mishandles class-type temporaries in a full-expression holding co_await:
    // every awaited task is built in a statement of its own.
    const QStringList candidates = ports.value();
    if (_traffic) _traffic->startLink();
    auto connecting = connectToFirstAvailable(candidates);
    co_return co_await std::move(connecting);
}

// Tries the ports in the given order and stops at the first that answers, so later ones are not
// opened. The list is taken by value because the coroutine still iterates over it after
// suspending. An empty list leads straight to the scan failure, with no attempts to report.
QCoro::Task<BoardResult<Unit>> UsbDataSource::connectToFirstAvailable(QStringList ports) {
    struct Probe {
        bool opened = false;
        int openError = 0;
        bool answered = false;
    };
    QList<SerialPortAttempt> attempts;
    for (const QString &port : ports) {
        const QString device = _ports.devicePath(port);
        auto probing = _worker.run(
            [device, traffic = _traffic](ModbusClient &client) {
                client.setTraffic(traffic);
                const auto opened = client.connect(device);
                if (!opened) return Probe{false, opened.failure.errnum, false};
                // Opening a port proves nothing about what is behind it, so success needs the
                // board's reply. The client stays connected here for the reads and writes that
                // follow.
                if (client.boardAnswers()) return Probe{true, 0, true};
                client.disconnect();
                return Probe{true, 0, false};
            },
            Probe{true, 0, false}); // closed while scanning: nothing to tell of the port
        const Probe probe = co_await std::move(probing);
        // The device file is what a technician sees and types on Unix; Windows' device path is not.
        const QString shown = device.startsWith(QLatin1Char('/')) ? device : port;
        if (probe.answered) {
            usbLog(QStringLiteral("Connected to ") + port);
            _connectedPort = shown;
            co_return Unit{};
        }
        usbLog(QStringLiteral("Connection failed to ") + port);
        attempts.append(SerialPortAttempt{shown, probe.opened, probe.openError});
        if (!probe.opened) usbLog(serialOpenError(shown, probe.openError));
    }
    co_return boardError<Unit>(OrvatoError(serialScanFailure(attempts)));
}

bool UsbDataSource::_checkDisconnected() {
    _errorCount += 1;
    // The limit itself is still tolerated: with a maximum of 3, the first three failures return
    // false, and the fourth returns true and restarts the count at 0.
    if (_errorCount > _environment.maxErrorsCount()) {
        _errorCount = 0;
        return true;
    }
    return false;
}

QCoro::Task<BoardResult<QList<quint32>>> UsbDataSource::readUint32List(int address, int count) {
    using Read = ModbusClient::Outcome<QList<quint16>>;
    auto reading = _worker.run([address, count](ModbusClient &client) { return client.read(address, count); }, Read{std::nullopt, {}});
    const Read read = co_await std::move(reading);
    if (read) co_return longWordsFromRegisters(*read.value);
    // Counted before the refusal test, so refused requests also use up the limit, and the read
    // that passes it reports a disconnected board whatever its error number.
    if (_checkDisconnected()) co_return boardError<QList<quint32>>(DisconnectedBoardError());
    const QString failed = QStringLiteral("Error while reading address: ") + QString::number(address);
    if (ModbusClient::isRefusal(read.failure.errnum)) co_return boardError<QList<quint32>>(RefusedRequestError(failed));
    co_return boardError<QList<quint32>>(OrvatoError(failed));
}

QCoro::Task<BoardResult<Unit>> UsbDataSource::writeUint32(int address, quint32 value) {
    usbLog(QStringLiteral("writing %1 -> %2").arg(address).arg(value));
    // Low half first: 70000 (0x11170) goes out as 4464, then 1.
    const QList<quint16> registers{quint16(value & 0xFFFFu), quint16(value >> 16)};
    auto writing = _worker.run([address, registers](ModbusClient &client) { return bool(client.write(address, registers)); }, false);
    const bool written = co_await std::move(writing);
    if (written) co_return Unit{};
    co_return boardError<Unit>(OrvatoError(QStringLiteral("Write failed")));
}

QCoro::Task<void> UsbDataSource::disconnect() {
    // Asked before close(), so that a repeated disconnect logs nothing more.
    const bool already = _worker.isClosing();
    auto closing = _worker.close();
    co_await std::move(closing);
    if (!already) usbLog(QStringLiteral("Disconnected"));
}

QString UsbDataSource::linkText() const { return _connectedPort.isEmpty() ? QStringLiteral("USB") : QStringLiteral("USB ") + _connectedPort; }

} // namespace orvato
