#include "repository/session_files.h"

#include "repository/file_repository.h"
#include "utils/files.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace

QString SessionFiles::sessionPath(const Session &session) {
    // The board name may come from a file; the seconds are always digits.
    const QString name = session.boardName().value_or(QString());
    const QString uuid = session.uuid();
    const QString stem = name.isEmpty() ? uuid : safeFileNamePart(name) + uuid.mid(name.size());
    return QDir::cleanPath(QFileInfo(FileRepository::localPath() + QLatin1Char('/') + stem + QStringLiteral(".json")).absoluteFilePath());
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
