#include "utils/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvato {

QString storageFolder() {
    const QString overridden = qEnvironmentVariable("ORVATO_SESSIONS_DIR");
    if (!overridden.isEmpty()) return overridden;
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERPROFILE") + QStringLiteral("\\Orvato\\Sessions");
#else
    return QDir::homePath() + QStringLiteral("/Orvato/Sessions");
#endif
}

Result<QByteArray> readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Result<QByteArray>::err(QStringLiteral("Error while reading file ") + path);
    QByteArray data = file.readAll();
    if (data.isEmpty()) return Result<QByteArray>::err(QStringLiteral("Error while reading file ") + path);
    return Result<QByteArray>::ok(std::move(data));
}

Result<QString> writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return Result<QString>::err(QStringLiteral("Error while creating file"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Result<QString>::err(QStringLiteral("Error while creating file"));
    if (!write(file) || !file.commit()) return Result<QString>::err(QStringLiteral("Error while writing file ") + path + QStringLiteral(": ") + file.errorString());
    return Result<QString>::ok(path);
}

Result<QString> writeFileAtomically(const QString &path, const QByteArray &data) {
    return writeFileAtomically(path, [&data](QIODevice &file) { return file.write(data) == data.size(); });
}

Result<QString> writeIntoStorageFolder(const QString &name, const QString &extension, const QByteArray &data) {
    return writeFileAtomically(storageFolder() + QLatin1Char('/') + name + QLatin1Char('.') + extension, data);
}

} // namespace orvato
