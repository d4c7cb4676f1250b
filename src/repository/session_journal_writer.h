// Records sessions into the store: a save appends only the new samples and
// load-step tests to the session's journal (one line each,
// model/session_journal); the session
// file is rewritten atomically at checkpoints (first save, journal as large as
// the file, end of recording) and the journal then emptied. Until the first
// checkpoint succeeds the journal starts with the session's start line and holds
// every sample, so it stands alone when the file is never written. Called on the UI thread, which only
// hands over the new samples; all file work runs on one writer thread of its
// own, so two writes never touch the same file at once.
#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

#include "functional_programming_utils/result.h"
#include "model/session.h"
#include "utils/serial_executor.h"

namespace orvato {

class SessionJournalWriter {
public:
    SessionJournalWriter();
    // Runs the writes still queued (the final checkpoint included), then returns;
    // the files of sessions never finished are claimed no more.
    ~SessionJournalWriter();

    // The session file's path, claimed at the first save (SessionFiles::claimPath);
    // refuses a session without lists or whose longest list holds fewer than 2 samples.
    Result<QString> save(const std::shared_ptr<Session> &session);
    // The last samples, a final checkpoint and no journal left.
    void finish(const std::shared_ptr<Session> &session);
    // Blocks until every write posted so far is done.
    void waitForWrites();
    // Bytes handed to the disk so far (journals and checkpoints).
    qint64 bytesWritten() const { return _bytesWritten->load(); }
    // What went wrong at the first write that failed, or empty; any thread.
    // Later failures usually follow from the first, which names the cause.
    QString firstFailure() const;
    // How many writes failed so far, and the latest reason; any thread.
    struct WriteFailures {
        int count = 0;
        QString latest;
    };
    WriteFailures failures() const;

private:
    struct Pending; // the writer thread's mirror of one session
    struct Failure {
        // Logs it; keeps it when it is the first.
        void note(const QString &what);
        QMutex mutex;
        QString text;
        QString latest;
        int count = 0;
    };

    // UI thread: how many samples of each list the writer already has, per session file.
    QHash<QString, QHash<int, qsizetype>> _handedOver;
    // UI thread: how many of its load-step tests, per session file.
    QHash<QString, qsizetype> _loadStepsHandedOver;
    // Writer thread only.
    std::shared_ptr<QHash<QString, std::shared_ptr<Pending>>> _pending;
    std::shared_ptr<std::atomic<qint64>> _bytesWritten = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<Failure> _failure = std::make_shared<Failure>();
    SerialExecutor _writer;
};

} // namespace orvato
