// Where the links look for the board: the Wi-Fi address and port, timeouts and
// the serial ports to try. Read once at start-up; read-only afterwards.
#pragma once

#include <QString>
#include <QStringList>

namespace orvato {

struct LinkSettings {
    QString wifiHost = QStringLiteral("10.3.141.1");
    int wifiPort = 502;
    int connectTimeoutMs = 5000;
    // A Modbus TCP request unanswered this long counts as a lost link.
    int responseTimeoutMs = 3000;
    // Serial ports to try, in order; empty: the USB serial adapters found on the system.
    QStringList serialPorts;

    // Defaults, then the "link/…" keys of the user's settings file, then the
    // ORVATO_WIFI_HOST, ORVATO_WIFI_PORT, ORVATO_RESPONSE_TIMEOUT_MS and
    // ORVATO_SERIAL_PORTS (comma-separated) environment variables.
    static LinkSettings load();

    bool operator==(const LinkSettings &) const = default;
};

} // namespace orvato
