/*
 * Forwards every call to the class that does the work; the only state is the journal writer it
 * owns. Saving, finishing and waiting share that writer's queue, while the static loads and
 * listings bypass it. They do not wait for queued writes, so call waitForWrites first when a read
 * must include the latest save.
 */
#include "repository/session_repository.h"

#include "repository/session_files.h"
#include "repository/session_loader.h"
#include "repository/session_summary_reader.h"

namespace orvato {

SessionRepository::SessionRepository() = default;

SessionRepository::~SessionRepository() = default;

// An ok result means the samples are queued, not that they are on disk; a write that fails later
// shows in writeFailureCount.
Result<QString> SessionRepository::save(const std::shared_ptr<Session> &session) { return _journal.save(session); }

void SessionRepository::waitForWrites() { _journal.waitForWrites(); }

// Needs no save just before it: the writer hands over the remaining samples itself.
void SessionRepository::finish(const std::shared_ptr<Session> &session) { _journal.finish(session); }

QCoro::Task<Result<QList<Session>>> SessionRepository::loadAll() { return SessionLoader::loadAll(); }

QCoro::Task<Result<QList<Session>>> SessionRepository::loadAllSorted() { return SessionLoader::loadAllSorted(); }

Result<QList<Session>> SessionRepository::loadAllNow() { return SessionLoader::loadAllNow(); }

Result<QList<Session>> SessionRepository::loadAllSortedNow() { return SessionLoader::loadAllSortedNow(); }

Result<Session> SessionRepository::loadFile(const QString &path) { return SessionLoader::loadFile(path); }

QCoro::Task<Result<Session>> SessionRepository::load(const QString &path) { return SessionLoader::load(path); }

QCoro::Task<Result<QList<SessionSummary>>> SessionRepository::listAllSorted() { return SessionSummaryReader::listAllSorted(); }

Result<QList<SessionSummary>> SessionRepository::listAllSortedNow() { return SessionSummaryReader::listAllSortedNow(); }

Result<SessionSummary> SessionRepository::readSummary(const QString &path) { return SessionSummaryReader::read(path); }

QString SessionRepository::journalPath(const QString &sessionPath) { return SessionFiles::journalPath(sessionPath); }

QString SessionRepository::sessionPath(const Session &session) { return SessionFiles::sessionPath(session); }

bool SessionRepository::samePath(const QString &a, const QString &b) { return SessionFiles::samePath(a, b); }

} // namespace orvato
