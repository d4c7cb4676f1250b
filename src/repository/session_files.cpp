#include "repository/session_files.h"

#include "model/session_journal.h"
#include "repository/file_repository.h"
#include "utils/files.h"

#include <QDir>
#include <QFile>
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

bool SessionFiles::recoverJournal(const QString &journal) {
    QString sessionFile = journal;
    sessionFile.chop(8); // ".journal"
    sessionFile += QStringLiteral(".json");
    // Folded in when that file is read instead; or still written by this process.
    if (QFileInfo::exists(sessionFile) || isClaimed(sessionFile)) return false;

    const auto text = FileRepository::read(journal);
    std::optional<Session> session = text.is_ok() ? sessionFromJournal(text.value()) : std::nullopt;
    qsizetype longest = 0;
    if (session)
        for (const auto &entry : session->samples()) longest = std::max(longest, entry.second.size());
    // What the store itself would refuse to keep is no session to recover.
    if (longest < 2) {
        logError(lcSession, journal + QStringLiteral(": a journal without its session file that holds no session, left as it is"));
        return false;
    }
    // Written whole under another name, then renamed only if the name is still
    // free: a session file that appeared meanwhile is never replaced.
    const QString part = sessionFile + QStringLiteral(".part");
    const auto written = FileRepository::writeAtomically(part, [&session](QIODevice &file) {
        return session->writeJson([&file](const char *data, qsizetype n) { return file.write(data, n) == n; });
    });
    if (written.is_err() || !QFile::rename(part, sessionFile)) {
        QFile::remove(part);
        const QString why = written.is_err() ? written.error() : QStringLiteral("%1 cannot become %2").arg(part, sessionFile);
        logError(lcSession, journal + QStringLiteral(": its session could not be written back: ") + why);
        return false;
    }
    // The file holds all the journal did.
    QFile::remove(journal);
    qCInfo(lcSession).noquote() << QStringLiteral("%1: recovered from its journal").arg(sessionFile);
    return true;
}

QStringList SessionFiles::all() {
    // One at a time: two listings at once would both rebuild the same file.
    static QMutex recovering;
    QMutexLocker lock(&recovering);
    QStringList files = FileRepository::filenames();
    bool recovered = false;
    for (const QString &path : files)
        if (path.endsWith(QLatin1String(".journal"))) recovered = recoverJournal(path) || recovered;
    if (recovered) files = FileRepository::filenames();
    QStringList paths;
    for (const QString &path : files)
        if (path.endsWith(QLatin1String(".json"))) paths << path;
    return paths;
}

} // namespace orvato
