/*
 * Gives the session store its folder listing and file reads and writes, passing the real work to
 * the helpers in utils/files.
 */
#include "repository/file_repository.h"

#include "utils/files.h"

#include <QDir>
#include <QFileInfo>

namespace orvato {

QString FileRepository::localPath() { return storageFolder(); }

QStringList FileRepository::filenames() {
    QDir dir(localPath());
    QStringList out;
    // No filter on the extension: SessionFiles picks both the .json files and the .journal files
    // to recover out of this one list.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) out << info.absoluteFilePath();
    return out;
}

Result<QByteArray> FileRepository::read(const QString &path) { return readFile(path); }

Result<QString> FileRepository::writeAtomically(const QString &path, const std::function<bool(QIODevice &)> &write) {
    return writeFileAtomically(path, write);
}

Result<QString> FileRepository::writeAtomically(const QString &path, const QByteArray &data) { return writeFileAtomically(path, data); }

} // namespace orvato
