// The session store on disk: one JSON file per session (the map form) plus,
// while it is recorded, a journal beside it ("<uuid>.journal", one line per
// sample). Listing or loading the folder first turns every journal whose
// session file was never written into that file (SessionFiles::recoverJournal). Recording goes to SessionJournalWriter, whose file work runs on its
// own writer thread; reading goes to SessionLoader (whole sessions, journals
// folded in) and SessionSummaryReader (the archive's listing). Lives on the UI
// thread; the static reads say below where they run.
#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

#include "model/session.h"
#include "repository/session_journal_writer.h"
#include "repository/session_store.h"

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
    qint64 bytesWritten() const { return _journal.bytesWritten(); }
    // What went wrong at the first write that failed, or empty (after waitForWrites for the writes so far).
    QString firstWriteFailure() const { return _journal.firstFailure(); }
    void finish(const std::shared_ptr<Session> &session) override;
    int writeFailureCount() const override { return _journal.failures().count; }
    QString latestWriteFailure() const override { return _journal.failures().latest; }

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
    // The file the session is kept in: the one its first save chose, else where it would go.
    static QString sessionPath(const Session &session);
    // Whether two paths name the same file, however each was written.
    static bool samePath(const QString &a, const QString &b);

private:
    SessionJournalWriter _journal;
};

} // namespace orvato
