// Lists the serial ports on which a board may answer, and the device path to
// open for each. UI thread.
#pragma once

#include <QStringList>

#include <functional>
#include <memory>

#include "utils/errors.h"
#include "utils/link_settings.h"
#include "utils/platform/windows_registry.h"

namespace orvato {

// A serial port of the machine as the system lists it.
struct SerialPortEntry {
    QString name;
    bool usbAdapter = false; // it reports a USB vendor
};

class CommDataSource {
public:
    static inline const QString serialCommKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    using PortLister = std::function<QList<SerialPortEntry>()>;

    // The machine's serial ports, in the system's order.
    static QList<SerialPortEntry> systemSerialPorts();

    // registry: the Windows registry to read, or nullptr where there is none;
    // ports: where the serial ports come from when neither settings nor registry name them.
    CommDataSource(LinkSettings settings, std::shared_ptr<WindowsRegistry> registry, PortLister ports = systemSerialPorts);

    // The candidate port names in the order to try: the ports the settings name;
    // else, with a registry, the "VCP" values of the serial port map; else the
    // serial ports of USB adapters, sorted by name.
    BoardResult<QStringList> getAvailableComms() const;

    // What to open for a port name: "\\.\" + name on Windows, the device file elsewhere.
    QString devicePath(const QString &port) const;

private:
    LinkSettings _settings;
    std::shared_ptr<WindowsRegistry> _registry;
    PortLister _ports;
};

} // namespace orvato
