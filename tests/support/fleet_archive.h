// A local archive of the test's own for the fleet: a folder set as the
// archive and the sessions folder for the fixture's life, with sessions and
// kept copies written as the program writes them.
#pragma once

#include "model/session.h"
#include "repository/stored_copies.h"
#include "utils/files.h"

#include <QDir>
#include <QTemporaryDir>

namespace orvato::testing {

class LocalArchive {
public:
    LocalArchive() : _oldArchive(qgetenv("ORVATO_ARCHIVE_DIR")), _oldSessions(qgetenv("ORVATO_SESSIONS_DIR")) {
        qputenv("ORVATO_ARCHIVE_DIR", _dir.path().toUtf8());
        qputenv("ORVATO_SESSIONS_DIR", QDir(_dir.path()).filePath(QStringLiteral("Sessions")).toUtf8());
        QDir().mkpath(storageFolder());
    }
    ~LocalArchive() {
        qputenv("ORVATO_ARCHIVE_DIR", _oldArchive);
        qputenv("ORVATO_SESSIONS_DIR", _oldSessions);
    }
    QString path() const { return _dir.path(); }

    // A finished session of the board: voltage, frequency and excitation every
    // 250 ms for seconds, from startMs; its file.
    static QString addSession(quint32 serial, qint64 startMs, qint64 seconds, const QString &folder = storageFolder()) {
        Session::SampleLists lists;
        for (const int address : {2001, 2003, 2005}) {
            QList<Sample> samples;
            samples.reserve(seconds * 4);
            for (qint64 i = 0; i < seconds * 4; ++i) samples.append(Sample{address / 10.0 + double(i % 97) / 8.0, startMs + i * 250});
            lists.append({address, samples});
        }
        const Session s = Session::withSamples(startMs, Session::boardNameOf(serial), seconds, std::move(lists));
        const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.json").arg(Session::boardNameOf(serial)).arg(startMs));
        return writeFileAtomically(path, s.toJson()).unwrap();
    }

    // A kept settings file or report of the board, with a dump text.
    static QString addCopy(StoredCopyKind kind, quint32 serial, const QDateTime &time, const QString &technician, const QByteArray &content) {
        StoredCopyFacts facts;
        facts.kind = kind;
        facts.serial = serial;
        facts.boardType = QStringLiteral("summitMax");
        facts.technician = technician;
        facts.programVersion = QStringLiteral("0.1.0");
        facts.time = time;
        facts.dump = QStringLiteral("2001\t%1\n").arg(QString::fromLatin1(content.toHex()));
        const bool report = kind == StoredCopyKind::report;
        return keepStoredCopy(facts, report ? QStringLiteral("Report") : QStringLiteral("settings_data"), report ? QStringLiteral("pdf") : QStringLiteral("dat"),
                              content)
            .unwrap();
    }

private:
    QTemporaryDir _dir;
    QByteArray _oldArchive, _oldSessions;
};

} // namespace orvato::testing
