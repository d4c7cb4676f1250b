// Reads stored sessions whole, a leftover journal folded in: one file, or every
// session of the folder. Stateless. The tasks read on pool threads so the UI
// thread only awaits the result; the ...Now calls read on the calling thread
// (tools, benchmarks; never the UI thread).
#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "functional_programming_utils/result.h"
#include "model/session.h"

namespace orvato {

struct SessionLoader {
    // An error text when the file is not a session.
    static Result<Session> loadFile(const QString &path);
    static QCoro::Task<Result<Session>> load(const QString &path);

    // Files that cannot be read are logged and skipped.
    static QCoro::Task<Result<QList<Session>>> loadAll();
    static Result<QList<Session>> loadAllNow();
    // Newest first.
    static QCoro::Task<Result<QList<Session>>> loadAllSorted();
    static Result<QList<Session>> loadAllSortedNow();
};

} // namespace orvato
