// Builds throw-away asset folders from the small fixtures under tests/assets.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orvato::testing {

inline QString fixturePath(const QString &relative) { return QStringLiteral(ORVATO_TEST_ASSETS) + QLatin1Char('/') + relative; }

inline void copyTree(const QString &from, const QString &to) {
    QDir source(from);
    QDir().mkpath(to);
    const auto entries = source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : entries) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            copyTree(info.filePath(), target);
        } else {
            QFile::remove(target);
            QFile::copy(info.filePath(), target);
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
    }
}

// A copy of tests/assets/base with the files of overlay (a folder under
// tests/assets, may be empty) laid over it and the named files removed.
class AssetFolder {
public:
    explicit AssetFolder(const QString &overlay = QString(), const QStringList &removed = {}) {
        copyTree(fixturePath(QStringLiteral("base")), path());
        if (!overlay.isEmpty()) copyTree(fixturePath(overlay), path());
        for (const QString &name : removed) QFile::remove(path() + QLatin1Char('/') + name);
    }
    QString path() const { return _dir.path(); }
    void write(const QString &name, const QByteArray &content) const {
        QFile f(path() + QLatin1Char('/') + name);
        QDir().mkpath(QFileInfo(f).path());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    }

private:
    QTemporaryDir _dir;
};

} // namespace orvato::testing
