// The bytes of a file, for comparing what was written; empty when it cannot be read.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace orvato::testing {

inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace orvato::testing
