#include "repository/session_files.h"

#include "repository/file_repository.h"
#include "utils/files.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace orvato {

namespace {

// One text per file, however the path was written.
QString fileKey(const QString &path) {
    QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    key = key.toLower(); // the file system ignores case
#endif
    return key;
}

// Paths of the sessions this process is writing; any thread.
struct Claims {
    QMutex mutex;
    QSet<QString> keys;
};

Claims &claims() {
    static Claims c;
    return c;
}

} // namespace

QString SessionFiles::sessionPath(const Session &session) {
    if (session.storedPath()) return *session.storedPath();
    // The board name may come from a file; the seconds are always digits.
    const QString name = session.boardName().value_or(QString());
    const QString uuid = session.uuid();
    const QString stem = name.isEmpty() ? uuid : safeFileNamePart(name) + uuid.mid(name.size());
    return QDir::cleanPath(QFileInfo(FileRepository::localPath() + QLatin1Char('/') + stem + QStringLiteral(".json")).absoluteFilePath());
}

QString SessionFiles::claimPath(Session &session) {
    if (session.storedPath()) return *session.storedPath();
    const QString plain = sessionPath(session);
    const QString stem = plain.chopped(5);
    Claims &c = claims();
    QMutexLocker lock(&c.mutex);
    QString path = plain;
    for (int n = 2; c.keys.contains(fileKey(path)) || QFileInfo::exists(path) || QFileInfo::exists(journalPath(path)); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json");
    c.keys.insert(fileKey(path));
    session.setStoredPath(path);
    return path;
}

void SessionFiles::releasePath(const QString &path) {
    Claims &c = claims();
    QMutexLocker lock(&c.mutex);
    c.keys.remove(fileKey(path));
}

bool SessionFiles::isClaimed(const QString &path) {
    Claims &c = claims();
    QMutexLocker lock(&c.mutex);
    return c.keys.contains(fileKey(path));
}

bool SessionFiles::samePath(const QString &a, const QString &b) { return fileKey(a) == fileKey(b); }

QString SessionFiles::journalPath(const QString &sessionPath) {
    QString p = sessionPath;
    if (p.endsWith(QLatin1String(".json"))) p.chop(5);
    return p + QStringLiteral(".journal");
}

QStringList SessionFiles::all() {
    QStringList paths;
    for (const QString &path : FileRepository::filenames())
        if (path.endsWith(QLatin1String(".json"))) paths << path;
    return paths;
}

} // namespace orvato
