/*
 * Recovers a session's start, name and duration by matching fixed key texts at the two ends of its
 * file, without parsing the samples between them. The start is read forward from head; the
 * duration and then the name are found backward from the end of tail. Any mismatch in spacing, key
 * order or ending yields nullopt.
 */
#include "model/session_summary_form.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvato {

namespace {

// The integer at text[at...] (an optional minus and digits); at moves past it.
std::optional<qint64> integerAt(const QByteArray &text, qsizetype &at) {
    const qsizetype begin = at;
    if (at < text.size() && text[at] == '-') ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    bool ok = false;
    const qint64 value = text.mid(begin, at - begin).toLongLong(&ok);
    // No digits, a lone minus or a number beyond 64 bits all fail here.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<SessionSummary> summaryOfOwnForm(const QByteArray &head, const QByteArray &tail) {
    static const QByteArray timeKey = "{\"time\":";
    static const QByteArray samplesKey = ",\"samples\":{";
    static const QByteArray nameKey = "},\"boardName\":";
    static const QByteArray durationKey = ",\"durationSecs\":";
    if (!head.startsWith(timeKey)) return std::nullopt;
    qsizetype at = timeKey.size();
    const auto time = integerAt(head, at);
    if (!time || head.mid(at, samplesKey.size()) != samplesKey) return std::nullopt;

    // Quotes inside a JSON string are escaped, so a board name cannot imitate this key.
    const qsizetype durationAt = tail.lastIndexOf(durationKey);
    if (durationAt < 0) return std::nullopt;
    at = durationAt + durationKey.size();
    const auto duration = integerAt(tail, at);
    // The number must be followed by the closing brace as the very last byte; even a trailing line
    // break is refused.
    if (!duration || at != tail.size() - 1 || tail[at] != '}') return std::nullopt;
    const qsizetype nameAt = tail.lastIndexOf(nameKey, durationAt);
    if (nameAt < 0) return std::nullopt;
    // For a tail ending in },"boardName":"Orvato-7","durationSecs":65} this is "Orvato-7" with its
    // quotes.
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

} // namespace orvato
