// The folder that holds the recorded sessions and plain file access to it,
// over utils/files. Stateless; any thread.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include "functional_programming_utils/result.h"

#include <functional>

namespace orvato {

struct FileRepository {
    // storageFolder().
    static QString localPath();
    // Full paths of the plain files directly inside the folder, sorted by name; empty when it cannot be listed.
    static QStringList filenames();
    // readFile().
    static Result<QByteArray> read(const QString &path);
    // writeFileAtomically().
    static Result<QString> writeAtomically(const QString &path, const QByteArray &data);
    static Result<QString> writeAtomically(const QString &path, const std::function<bool(QIODevice &)> &write);
};

} // namespace orvato
