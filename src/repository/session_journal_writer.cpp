#include "repository/session_journal_writer.h"

#include "model/session_journal.h"
#include "repository/file_repository.h"
#include "repository/session_files.h"
#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <future>

namespace orvato {

struct SessionJournalWriter::Pending {
    Session mirror;
    QString path;
    QFile journal;
    qint64 fileBytes = 0;
    qint64 journalBytes = 0;
    bool checkpointed = false;
};

namespace {

// The map form streamed into a new file that then replaces the old one.
Result<QString> rewrite(const QString &path, const Session &session, qint64 &size) {
    return FileRepository::writeAtomically(path, [&session, &size](QIODevice &file) {
        return session.writeJson([&file, &size](const char *data, qsizetype n) {
            size += n;
            return file.write(data, n) == n;
        });
    });
}

} // namespace

SessionJournalWriter::SessionJournalWriter() : _pending(std::make_shared<QHash<QString, std::shared_ptr<Pending>>>()) {}

void SessionJournalWriter::Failure::note(const QString &what) {
    logError(lcSession, QStringLiteral("[SessionRepository][save]: error saving session ") + what);
    QMutexLocker lock(&mutex);
    if (text.isEmpty()) text = what;
    latest = what;
    ++count;
}

SessionJournalWriter::WriteFailures SessionJournalWriter::failures() const {
    QMutexLocker lock(&_failure->mutex);
    return {_failure->count, _failure->latest};
}

QString SessionJournalWriter::firstFailure() const {
    QMutexLocker lock(&_failure->mutex);
    return _failure->text;
}

SessionJournalWriter::~SessionJournalWriter() {
    // Last in the queue: sessions never finished are no longer written here, so
    // their journals are left for the next reader.
    _writer.post([pending = _pending] {
        for (auto it = pending->cbegin(); it != pending->cend(); ++it) SessionFiles::releasePath(it.key());
        pending->clear();
    });
}

Result<QString> SessionJournalWriter::save(const std::shared_ptr<Session> &session) {
    qsizetype longest = -1;
    for (const auto &entry : session->samples()) longest = std::max(longest, entry.second.size());
    if (longest < 0) return Result<QString>::err(QStringLiteral("Empty list cannot be saved"));
    if (longest < 2) return Result<QString>::err(QStringLiteral("Too few elements"));

    // Only what the writer does not have yet crosses to its thread. Sessions are
    // told apart by their file: two may share a uuid.
    const QString path = SessionFiles::claimPath(*session);
    auto &handed = _handedOver[path];
    QList<std::pair<int, QList<Sample>>> fresh;
    for (const auto &[address, list] : session->samples()) {
        const qsizetype from = handed.value(address, 0);
        if (list.size() > from) fresh.append({address, list.mid(from)});
        handed[address] = list.size();
    }
    qsizetype &stepsHanded = _loadStepsHandedOver[path];
    const QList<SessionLoadStep> freshSteps = session->loadSteps().mid(stepsHanded);
    stepsHanded = session->loadSteps().size();
    const qint64 time = session->timeMillis();
    const auto name = session->boardName();
    const qint64 duration = session->durationSecs();
    _writer.post([pending = _pending, bytes = _bytesWritten, failure = _failure, path, time, name, fresh = std::move(fresh), freshSteps, duration] {
        auto &p = (*pending)[path];
        if (!p) {
            p = std::make_shared<Pending>();
            p->mirror = Session::empty(time);
            if (name) p->mirror.setBoardName(*name);
            p->path = path;
            p->journal.setFileName(SessionFiles::journalPath(path));
        }
        QByteArray lines;
        for (const auto &[address, samples] : fresh) {
            const QList<Sample> *existing = p->mirror.samplesAt(address);
            qsizetype index = existing ? existing->size() : 0;
            for (const Sample &s : samples) {
                lines += journalSampleLine(address, index++, s);
                p->mirror.appendSample(address, s);
            }
        }
        for (const SessionLoadStep &step : freshSteps) {
            lines += journalLoadStepLine(p->mirror.loadSteps().size(), step);
            p->mirror.appendLoadStep(step);
        }
        p->mirror.setDurationSecs(duration);
        lines += journalDurationLine(duration);

        // The sessions folder may not exist yet on a first recording.
        if (!p->journal.isOpen()) {
            const QString folder = QFileInfo(p->path).absolutePath();
            if (!QDir().mkpath(folder))
                failure->note(QStringLiteral("cannot make the sessions folder %1").arg(folder));
            else if (!p->journal.open(QIODevice::WriteOnly | QIODevice::Append))
                failure->note(QStringLiteral("cannot open %1: %2").arg(p->journal.fileName(), p->journal.errorString()));
        }
        if (p->journal.isOpen()) {
            // Until the session file is first written the journal is all there is
            // of the session: it starts with the session's start and name and
            // holds every sample so far, so a reader can rebuild the file from it.
            if (!p->checkpointed && p->journalBytes == 0) lines = journalOf(p->mirror);
            // A full or read-only disk shows here: every write and flush is checked.
            const qint64 written = p->journal.write(lines);
            const bool flushed = p->journal.flush();
            if (written != lines.size() || !flushed) {
                failure->note(QStringLiteral("cannot write %1: %2").arg(p->journal.fileName(), p->journal.errorString()));
            } else {
                p->journalBytes += lines.size();
                *bytes += lines.size();
            }
        }
        if (p->checkpointed && p->journalBytes < p->fileBytes) return;
        qint64 size = 0;
        const auto written = rewrite(p->path, p->mirror, size);
        *bytes += size;
        if (written.is_err()) {
            failure->note(written.error());
            return;
        }
        p->checkpointed = true;
        p->fileBytes = size;
        if (p->journal.isOpen() && p->journal.resize(0)) p->journalBytes = 0;
    });
    return Result<QString>::ok(path);
}

void SessionJournalWriter::waitForWrites() {
    std::promise<void> done;
    auto future = done.get_future();
    _writer.post([&done] { done.set_value(); });
    future.wait();
}

void SessionJournalWriter::finish(const std::shared_ptr<Session> &session) {
    // What the last readings added, then a final checkpoint and an empty journal.
    if (!session->samples().isEmpty()) (void)save(session);
    if (!session->storedPath()) return; // never saved: nothing of it is on disk
    const QString path = *session->storedPath();
    _handedOver.remove(path);
    _loadStepsHandedOver.remove(path);
    _writer.post([pending = _pending, bytes = _bytesWritten, failure = _failure, path] {
        const auto release = qScopeGuard([&path] { SessionFiles::releasePath(path); });
        auto p = pending->take(path);
        if (!p) return;
        if (p->journalBytes > 0 || !p->checkpointed) {
            qint64 size = 0;
            const auto written = rewrite(p->path, p->mirror, size);
            *bytes += size;
            if (written.is_err()) {
                failure->note(written.error());
                return; // the journal keeps what the file lacks
            }
        }
        p->journal.close();
        QFile::remove(p->journal.fileName());
    });
}

} // namespace orvato
