#include "model/session_journal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <stdexcept>
#include <string_view>

namespace orvato {

namespace {

QByteArray nameField(const std::optional<QString> &name) {
    // QJsonDocument takes only an array or object, so the name is wrapped in an array and the two
    // brackets are cut off again. A name "Bench 7" ends up as "Bench%207" with its quotes, one
    // field despite the space.
    const QByteArray json = name ? QJsonDocument(QJsonArray{*name}).toJson(QJsonDocument::Compact).mid(1).chopped(1) : QByteArray("null");
    // Quotes and backslashes kept as they are, for a line one can still read.
    return json.toPercentEncoding("\"\\");
}

// The name of a start line's field; nullopt when the field is not one.
std::optional<std::optional<QString>> nameOfField(const QByteArray &field) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson('[' + QByteArray::fromPercentEncoding(field) + ']', &error);
    // The size check refuses a field that parses as no value or as several, such as 1,2.
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) return std::nullopt;
    const QJsonValue value = doc.array().at(0);
    // Two levels of optional: the inner one empty means a valid start line without a name, the
    // outer one empty means a bad field.
    if (value.isNull()) return std::optional<QString>();
    if (value.isString()) return std::optional<QString>(value.toString());
    return std::nullopt;
}

// "INDEX TEST" of a load-step line: the test appended when it is the next the session lacks.
void foldLoadStep(Session &session, QByteArrayView fields) {
    const qsizetype space = fields.indexOf(' ');
    if (space < 0) return;
    bool ok = false;
    const qsizetype index = fields.first(space).toLongLong(&ok);
    if (!ok || index != session.loadSteps().size()) return;
    try {
        session.appendLoadStep(loadStepFromJson(fields.sliced(space + 1)));
    } catch (const std::runtime_error &) {
        // Damaged as any other line may be: left out.
    }
}

} // namespace

QByteArray journalStartLine(qint64 timeMillis, const std::optional<QString> &boardName) {
    return "s " + QByteArray::number(timeMillis) + ' ' + nameField(boardName) + '\n';
}

QByteArray journalSampleLine(int address, qsizetype index, const Sample &sample) {
    return QByteArray::number(address) + ' ' + QByteArray::number(index) + ' ' + numberText(sample.value) + ' ' + QByteArray::number(sample.time) + '\n';
}

QByteArray journalDurationLine(qint64 durationSecs) { return "d " + QByteArray::number(durationSecs) + '\n'; }

QByteArray journalLoadStepLine(qsizetype index, const SessionLoadStep &step) {
    return "l " + QByteArray::number(index) + ' ' + loadStepJson(step) + '\n';
}

QByteArray journalOf(const Session &session) {
    QByteArray text = journalStartLine(session.timeMillis(), session.boardName());
    for (const auto &[address, list] : session.samples())
        for (qsizetype i = 0; i < list.size(); ++i) text += journalSampleLine(address, i, list[i]);
    for (qsizetype i = 0; i < session.loadSteps().size(); ++i) text += journalLoadStepLine(i, session.loadSteps()[i]);
    return text + journalDurationLine(session.durationSecs());
}

void foldJournal(Session &session, QByteArrayView journal) {
    for (qsizetype at = 0; at < journal.size();) {
        const qsizetype end = journal.indexOf('\n', at);
        // Every line is written with its break: a last line without one was
        // cut by a power loss, even where its fields still parse.
        if (end < 0) break;
        const QByteArrayView line = journal.sliced(at, end - at);
        if (line.startsWith("l ")) {
            at = end + 1;
            foldLoadStep(session, line.sliced(2));
            continue;
        }
        const QList<QByteArray> parts = line.toByteArray().trimmed().split(' ');
        at = end + 1;
        if (parts.size() == 2 && parts[0] == "d") {
            bool ok = false;
            const qint64 d = parts[1].toLongLong(&ok);
            if (ok) session.setDurationSecs(d);
            continue;
        }
        if (parts.size() != 4) continue;
        bool okA = false, okI = false, okT = false, okV = false;
        const int address = parts[0].toInt(&okA);
        const qsizetype index = parts[1].toLongLong(&okI);
        const qint64 t = parts[3].toLongLong(&okT);
        const double value = parseNumberText(std::string_view(parts[2].constData(), size_t(parts[2].size())), okV);
        if (!(okA && okI && okT && okV)) continue;
        // Each line names its list position, so lines the session already holds are skipped.
        const QList<Sample> *list = session.samplesAt(address);
        if (index == (list ? list->size() : 0)) session.appendSample(address, Sample{value, t});
    }
}

std::optional<Session> sessionFromJournal(QByteArrayView journal) {
    const qsizetype end = journal.indexOf('\n');
    if (end < 0) return std::nullopt;
    const QList<QByteArray> parts = journal.first(end).toByteArray().trimmed().split(' ');
    if (parts.size() != 3 || parts[0] != "s") return std::nullopt;
    bool ok = false;
    const qint64 start = parts[1].toLongLong(&ok);
    if (!ok) return std::nullopt;
    const auto name = nameOfField(parts[2]);
    if (!name) return std::nullopt;
    // The duration stays 0 unless a later "d" line sets it.
    Session session = Session::withSamples(start, *name, 0, {});
    foldJournal(session, journal.sliced(end + 1));
    return session;
}

} // namespace orvato
