/*
 * Builds the link settings in layers, each starting from the value the previous one left: the
 * member defaults serve as fallbacks for the settings file, and a usable environment variable then
 * replaces the result.
 */
#include "utils/link_settings.h"

#include <QSettings>

namespace orvato {

LinkSettings LinkSettings::load() {
    LinkSettings s;
    QSettings file(QStringLiteral("Orvato"), QStringLiteral("Orvato"));
    s.wifiHost = file.value(QStringLiteral("link/wifiHost"), s.wifiHost).toString();
    s.wifiPort = file.value(QStringLiteral("link/wifiPort"), s.wifiPort).toInt();
    s.responseTimeoutMs = file.value(QStringLiteral("link/responseTimeoutMs"), s.responseTimeoutMs).toInt();
    s.serialPorts = file.value(QStringLiteral("link/serialPorts"), s.serialPorts).toStringList();

    auto env = [](const char *name) { return qEnvironmentVariable(name); };
    if (!env("ORVATO_WIFI_HOST").isEmpty()) s.wifiHost = env("ORVATO_WIFI_HOST");
    bool ok = false;
    // An unset or non-numeric variable leaves ok false, and 70000 fails the range test; either way
    // the earlier port stays.
    if (const int port = env("ORVATO_WIFI_PORT").toInt(&ok); ok && port > 0 && port < 65536) s.wifiPort = port;
    if (const int ms = env("ORVATO_RESPONSE_TIMEOUT_MS").toInt(&ok); ok && ms > 0) s.responseTimeoutMs = ms;
    // "COM3,,COM4" gives two ports, as empty pieces are dropped.
    if (!env("ORVATO_SERIAL_PORTS").isEmpty()) s.serialPorts = env("ORVATO_SERIAL_PORTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return s;
}

} // namespace orvato
