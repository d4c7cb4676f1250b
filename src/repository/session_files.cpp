#include "repository/session_files.h"

#include "repository/file_repository.h"

namespace orvato {

QString SessionFiles::sessionPath(const Session &session) { return FileRepository::localPath() + QLatin1Char('/') + session.uuid() + QStringLiteral(".json"); }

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
