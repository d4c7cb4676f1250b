/*
 * Summarises sessions for the listing by the cheapest route that works. read tries the two ends of
 * the file first and falls back to SessionLoader; listAllSortedNow applies it to each path of the
 * folder and sorts, and listAllSorted runs that off the UI thread.
 */
#include "repository/session_summary_reader.h"

#include "model/session_summary_form.h"
#include "repository/session_files.h"
#include "repository/session_loader.h"
#include "utils/logging.h"
#include "utils/off_ui_thread.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

namespace orvato {

Result<SessionSummary> SessionSummaryReader::read(const QString &path) {
    // A journal may hold a later duration than the file, so the file's ends alone could give an
    // outdated summary.
    if (!QFile::exists(SessionFiles::journalPath(path))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Result<SessionSummary>::err(QStringLiteral("Error while reading file ") + path);
        const QByteArray head = file.read(64);
        // A 10,000 byte file is read from offset 5,904; one of 1,000 bytes is read from 0, so head
        // and tail then overlap.
        const qint64 tailSize = std::min<qint64>(file.size(), 4096);
        QByteArray tail;
        if (file.seek(file.size() - tailSize)) tail = file.read(tailSize);
        if (auto summary = summaryOfOwnForm(head, tail)) {
            summary->path = path;
            return Result<SessionSummary>::ok(*summary);
        }
    }
    // Another form, or samples journalled after the file: read it whole.
    const auto session = SessionLoader::loadFile(path);
    if (session.is_err()) return Result<SessionSummary>::err(session.error());
    const Session &s = session.value();
    return Result<SessionSummary>::ok(SessionSummary{path, s.timeMillis(), s.boardName(), s.durationSecs()});
}

Result<QList<SessionSummary>> SessionSummaryReader::listAllSortedNow() {
    QElapsedTimer timer;
    timer.start();
    const QStringList paths = SessionFiles::all();
    QList<SessionSummary> summaries = SessionFiles::readEach<SessionSummary>(paths, [](const QString &path) { return read(path); });
    // Stable, so sessions with the same start keep the order in which readEach gave them.
    std::stable_sort(summaries.begin(), summaries.end(), [](const SessionSummary &a, const SessionSummary &b) { return a.timeMillis > b.timeMillis; });
    qCInfo(lcSession).noquote() << QStringLiteral("%1 ms for listing %2 sessions").arg(timer.elapsed()).arg(summaries.size());
    return Result<QList<SessionSummary>>::ok(summaries);
}

QCoro::Task<Result<QList<SessionSummary>>> SessionSummaryReader::listAllSorted() {
    return offUiThread([] { return listAllSortedNow(); });
}

} // namespace orvato
