// The session store on disk: one JSON file per session (the map form) plus,
// while it is recorded, a journal beside it ("<uuid>.journal", one line per
// sample). A save appends only the new samples to the journal; the session file
// is rewritten atomically at checkpoints (first save, journal as large as the
// file, end of recording) and the journal then emptied. All file work runs on
// one writer thread, so two writes never touch the same file at once; the UI
// thread only hands over the new samples. Reading goes to SessionLoader (whole
// sessions, a leftover journal folded in) and SessionSummaryReader (the listing).
#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

#include "model/session.h"
#include "repository/session_store.h"
#include "utils/serial_executor.h"

namespace orvato {

class SessionRepository final : public SessionStore {
public:
    SessionRepository();
    // Runs the writes still queued (the final checkpoint included), then returns.
    ~SessionRepository() override;

    Result<QString> save(const std::shared_ptr<Session> &session) override;
    // Blocks until every write posted so far is done (shutdown, tools, tests).
    void waitForWrites();
    // Bytes handed to the disk so far (journals and checkpoints), for the benchmarks.
    qint64 bytesWritten() const { return _bytesWritten->load(); }
    void finish(const std::shared_ptr<Session> &session) override;

    // Every session of the folder that can be read, journals folded in; files that
    // cannot be read are logged and skipped. Read on pool threads: the UI thread
    // only awaits the result.
    static QCoro::Task<Result<QList<Session>>> loadAll();
    // Newest first.
    static QCoro::Task<Result<QList<Session>>> loadAllSorted();
    // The same work on the calling thread (tools, benchmarks; never the UI thread).
    static Result<QList<Session>> loadAllNow();
    static Result<QList<Session>> loadAllSortedNow();
    // One session file (its journal folded in); an error text when it is not a session.
    static Result<Session> loadFile(const QString &path);
    static QCoro::Task<Result<Session>> load(const QString &path);

    // The summaries of every session of the folder that can be read, newest
    // first. A file in the store's own form is summarised from its first and
    // last bytes, so the time does not grow with the samples; any other file
    // (another key order, a journal beside it) is read whole, and one that is
    // not a session is logged and skipped.
    static QCoro::Task<Result<QList<SessionSummary>>> listAllSorted();
    static Result<QList<SessionSummary>> listAllSortedNow();
    static Result<SessionSummary> readSummary(const QString &path);

    static QString journalPath(const QString &sessionPath);
    static QString sessionPath(const Session &session);

private:
    struct Pending; // the writer thread's mirror of one session
    void post(const QString &uuid, QList<std::pair<int, QList<Sample>>> fresh, qint64 durationSecs, bool last);

    // UI thread: how many samples of each list the writer already has, per session.
    QHash<QString, QHash<int, qsizetype>> _handedOver;
    // Writer thread only.
    std::shared_ptr<QHash<QString, std::shared_ptr<Pending>>> _pending;
    std::shared_ptr<std::atomic<qint64>> _bytesWritten = std::make_shared<std::atomic<qint64>>(0);
    SerialExecutor _writer;
};

} // namespace orvato
