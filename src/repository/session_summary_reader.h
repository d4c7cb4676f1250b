// The archive's fast listing: what a stored session is (start, board name,
// duration) without its samples. A file in the store's own form is summarised
// from its first and last bytes, so the time does not grow with the samples;
// any other file (another key order, a journal beside it) is read whole.
// Stateless. listAllSorted reads on pool threads so the UI thread only awaits
// the result; the other calls read on the calling thread.
#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "functional_programming_utils/result.h"
#include "model/session.h"

namespace orvato {

struct SessionSummaryReader {
    // An error text when the file is not a session.
    static Result<SessionSummary> read(const QString &path);
    // Every session of the folder that can be read, newest first; a file that
    // is not a session is logged and skipped.
    static QCoro::Task<Result<QList<SessionSummary>>> listAllSorted();
    static Result<QList<SessionSummary>> listAllSortedNow();
};

} // namespace orvato
