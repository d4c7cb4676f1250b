// The folder that holds the recorded sessions and plain file access to it.
// Stateless; any thread.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include "functional_programming_utils/result.h"

#include <functional>

namespace orvato {

struct FileRepository {
    // ORVATO_SESSIONS_DIR when set; on Windows %USERPROFILE%\Orvato\Sessions; elsewhere $HOME/Orvato/Sessions.
    static QString localPath();
    // Full paths of the plain files directly inside the folder, sorted by name; empty when it cannot be listed.
    static QStringList filenames();
    // The whole file; an error for a missing, unreadable or empty file.
    static Result<QByteArray> read(const QString &path);
    // Replaces the file's content at once: a new file is written and renamed over the old one,
    // so a reader never finds it half written. Missing folders are created.
    static Result<QString> writeAtomically(const QString &path, const QByteArray &data);
    // The same, for content produced piece by piece: write returns false after a failed write.
    static Result<QString> writeAtomically(const QString &path, const std::function<bool(QIODevice &)> &write);
    // writeAtomically(localPath()/name.extension).
    static Result<QString> writeData(const QString &name, const QString &extension, const QByteArray &data);
};

} // namespace orvato
