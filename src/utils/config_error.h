// The failure of a configuration file read at start-up: names the file and
// the key or entry at fault. Thrown inside the loaders and turned into an
// error value at their public boundary.
#pragma once

#include <QString>

#include <stdexcept>

namespace orvato {

class ConfigError : public std::runtime_error {
public:
    ConfigError(const QString &file, const QString &what)
        : std::runtime_error((file + QLatin1String(": ") + what).toStdString()) {}

    QString text() const { return QString::fromUtf8(what()); }
};

} // namespace orvato
