#include "repository/session_summary_reader.h"

#include "repository/session_files.h"
#include "repository/session_loader.h"
#include "utils/logging.h"
#include "utils/off_ui_thread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>

namespace orvato {

namespace {

// The integer at text[at...] (an optional minus and digits); at moves past it.
std::optional<qint64> integerAt(const QByteArray &text, qsizetype &at) {
    const qsizetype begin = at;
    if (at < text.size() && text[at] == '-') ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    bool ok = false;
    const qint64 value = text.mid(begin, at - begin).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The store's own form: {"time":T,"samples":{...},"boardName":N,"durationSecs":D}.
// head holds the file's first bytes, tail its last; nullopt for anything else.
std::optional<SessionSummary> summaryOfOwnForm(const QByteArray &head, const QByteArray &tail) {
    static const QByteArray timeKey = "{\"time\":";
    static const QByteArray samplesKey = ",\"samples\":{";
    static const QByteArray nameKey = "},\"boardName\":";
    static const QByteArray durationKey = ",\"durationSecs\":";
    if (!head.startsWith(timeKey)) return std::nullopt;
    qsizetype at = timeKey.size();
    const auto time = integerAt(head, at);
    if (!time || head.mid(at, samplesKey.size()) != samplesKey) return std::nullopt;

    const qsizetype durationAt = tail.lastIndexOf(durationKey);
    if (durationAt < 0) return std::nullopt;
    at = durationAt + durationKey.size();
    const auto duration = integerAt(tail, at);
    if (!duration || at != tail.size() - 1 || tail[at] != '}') return std::nullopt;
    const qsizetype nameAt = tail.lastIndexOf(nameKey, durationAt);
    if (nameAt < 0) return std::nullopt;
    const QByteArray nameText = tail.mid(nameAt + nameKey.size(), durationAt - nameAt - nameKey.size());
    SessionSummary summary{QString(), *time, std::nullopt, *duration};
    if (nameText != "null") {
        // The name as a JSON text: read through an array to undo its escapes.
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson("[" + nameText + "]", &error);
        if (error.error != QJsonParseError::NoError || !doc.array().at(0).isString()) return std::nullopt;
        summary.boardName = doc.array().at(0).toString();
    }
    return summary;
}

} // namespace

Result<SessionSummary> SessionSummaryReader::read(const QString &path) {
    if (!QFile::exists(SessionFiles::journalPath(path))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Result<SessionSummary>::err(QStringLiteral("Error while reading file ") + path);
        const QByteArray head = file.read(64);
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
    std::stable_sort(summaries.begin(), summaries.end(), [](const SessionSummary &a, const SessionSummary &b) { return a.timeMillis > b.timeMillis; });
    qCInfo(lcSession).noquote() << QStringLiteral("%1 ms for listing %2 sessions").arg(timer.elapsed()).arg(summaries.size());
    return Result<QList<SessionSummary>>::ok(summaries);
}

QCoro::Task<Result<QList<SessionSummary>>> SessionSummaryReader::listAllSorted() {
    return offUiThread([] { return listAllSortedNow(); });
}

} // namespace orvato
