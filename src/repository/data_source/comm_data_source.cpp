/*
 * Offers candidate port names from one of three sources and turns a chosen name into the path to
 * open. The first source that applies decides alone: a registry without matching values gives an
 * empty list and the port lister is not asked. The registry pointer also selects the form of the
 * device path.
 */
#include "repository/data_source/comm_data_source.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace orvato {

QList<SerialPortEntry> CommDataSource::systemSerialPorts() {
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) ports.append({info.portName(), info.hasVendorIdentifier()});
    return ports;
}

CommDataSource::CommDataSource(LinkSettings settings, std::shared_ptr<WindowsRegistry> registry, PortLister ports)
    : _settings(std::move(settings)), _registry(std::move(registry)), _ports(std::move(ports)) {}

BoardResult<QStringList> CommDataSource::getAvailableComms() const {
    if (!_settings.serialPorts.isEmpty()) return _settings.serialPorts;

    if (_registry) {
        const auto values = _registry->localMachineValues(serialCommKey);
        if (values.is_err()) return boardError<QStringList>(OrvatoError(values.error()));
        QStringList ports;
        for (const RegistryValue &v : values.value()) {
            // Filtered before the type check, so a value of another type fails the whole list only
            // when its name contains "VCP".
            if (!v.name.contains(QLatin1String("VCP"))) continue;
            if (v.data.typeId() != QMetaType::QString) return boardError<QStringList>(OrvatoError(QStringLiteral("The value ") + v.name + QStringLiteral(" is not a text")));
            ports << v.data.toString();
        }
        return ports;
    }

    QStringList ports;
    for (const SerialPortEntry &port : _ports())
        if (port.usbAdapter) ports << port.name;
    // Plain text order: "ttyUSB10" comes before "ttyUSB2".
    std::sort(ports.begin(), ports.end());
    return ports;
}

QString CommDataSource::devicePath(const QString &port) const {
    if (_registry) return QStringLiteral("\\\\.\\") + port;
    // A full path passes unchanged; "ttyUSB0" becomes "/dev/ttyUSB0".
    if (port.startsWith(QLatin1Char('/'))) return port;
    return QStringLiteral("/dev/") + port;
}

} // namespace orvato
