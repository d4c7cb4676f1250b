// Plain file access shared by the engine and the services: the program's own
// storage folder, whole-file reads and atomic writes. Stateless; any thread.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

#include "functional_programming_utils/result.h"

namespace orvato {

// The local archive: the sessions folder and the kept copies of the settings
// files and reports written. ORVATO_ARCHIVE_DIR when set; on Windows
// %USERPROFILE%\Orvato; elsewhere $HOME/Orvato.
QString archiveFolder();

// Where the recorded sessions live, and on phones the exports before they are
// shared. ORVATO_SESSIONS_DIR when set; else archiveFolder()/Sessions.
QString storageFolder();

// The whole file; an error for a missing, unreadable or empty file.
Result<QByteArray> readFile(const QString &path);

// Replaces the file's content at once: a new file is written and renamed over the old one,
// so a reader never finds it half written. Missing folders are created. The path on success.
Result<QString> writeFileAtomically(const QString &path, const QByteArray &data);
// The same, for content produced piece by piece: write returns false after a failed write.
Result<QString> writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write);

// text made fit to be part of a file name on every desktop and phone: path
// separators, "..", control characters and the characters Windows refuses
// (<>:"/\|?*) become "_", dots and spaces at either end go, a Windows device
// name (CON, NUL, COM1, ...) gets a leading "_", and the part is cut to 64
// characters; "session" when nothing is left. For board names and any other
// text read from a board or a file that becomes part of a file name.
QString safeFileNamePart(const QString &text);

// writeFileAtomically(storageFolder()/name.extension); name is trusted to be a file name (see safeFileNamePart).
Result<QString> writeIntoStorageFolder(const QString &name, const QString &extension, const QByteArray &data);

} // namespace orvato
