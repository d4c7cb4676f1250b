// The local archive of one test: ORVATO_ARCHIVE_DIR pointed at a fresh folder,
// or at a plain file (an archive that cannot be written), while it lives.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/file_bytes.h"

namespace orvato::testing {

class ArchiveFolder {
public:
    enum class Kind { writable, aFile };
    explicit ArchiveFolder(Kind kind = Kind::writable) : _previous(qgetenv("ORVATO_ARCHIVE_DIR")) {
        QString path = _dir.path();
        if (kind == Kind::aFile) {
            path = _dir.filePath(QStringLiteral("not-a-folder"));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        qputenv("ORVATO_ARCHIVE_DIR", path.toUtf8());
    }
    ~ArchiveFolder() { qputenv("ORVATO_ARCHIVE_DIR", _previous); }
    ArchiveFolder(const ArchiveFolder &) = delete;
    ArchiveFolder &operator=(const ArchiveFolder &) = delete;

    QString path() const { return qEnvironmentVariable("ORVATO_ARCHIVE_DIR"); }

private:
    QByteArray _previous;
    QTemporaryDir _dir;
};

} // namespace orvato::testing
