/*
 * Narrows a list of session summaries by start time and board name, and formats the dates and
 * durations shown with them. SessionFilter::apply runs the date and name predicates on each
 * summary, then drops those without a board name; it does not sort, so the input order remains.
 * Text is formatted in the C locale, so month names and AM/PM do not follow the system language.
 */
#include "model/session_filter.h"

#include "model/session.h"

#include <QLocale>

namespace orvato {

QDateTime SessionFilter::minDate() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)); }
QDateTime SessionFilter::maxDate() { return QDateTime(QDate(2500, 1, 1), QTime(0, 0)); }

// A bound that would pass the other is pulled back to it: with the end at 10 March, a start of 15
// March becomes 10 March.
void SessionFilter::setBound(FilterDatePicker picker, const QDateTime &date) {
    if (picker == FilterDatePicker::start)
        start = std::min(date, end);
    else
        end = std::max(date, start);
}

namespace {

QString buttonText(const QDateTime &bound, const QDateTime &unfiltered, const QString &label) {
    // Within the hour, counted in whole hours either way.
    const qint64 hours = bound.secsTo(unfiltered) / 3600;
    if (hours == 0) return label;
    return QLocale::c().toString(bound.date(), QStringLiteral("dd-MMMM-yyyy"));
}

} // namespace

QString SessionFilter::startButtonText() const { return buttonText(start, minDate(), QStringLiteral("Start date")); }
QString SessionFilter::endButtonText() const { return buttonText(end, maxDate(), QStringLiteral("End date")); }

// Both ends are included: an end of 00:00 keeps a session started at that instant and drops one a
// millisecond later.
std::function<bool(const SessionSummary &)> dateFilterer(const QDateTime &start, const QDateTime &end) {
    const qint64 from = start.toMSecsSinceEpoch();
    const qint64 to = end.toMSecsSinceEpoch();
    return [from, to](const SessionSummary &s) { return from <= s.timeMillis && s.timeMillis <= to; };
}

// A session without a name passes here whatever the text; emptyBoardFilter removes it afterwards.
std::function<bool(const SessionSummary &)> nameFilterer(const QString &text) {
    return [text](const SessionSummary &s) { return !s.boardName || s.boardName->contains(text, Qt::CaseSensitive); };
}

QList<SessionSummary> emptyBoardFilter(const QList<SessionSummary> &sessions) {
    QList<SessionSummary> out;
    for (const SessionSummary &s : sessions)
        if (s.boardName && !s.boardName->isEmpty()) out << s;
    return out;
}

QList<SessionSummary> SessionFilter::apply(const QList<SessionSummary> &sessions) const {
    const auto byDate = dateFilterer(start, end);
    const auto byName = nameFilterer(boardName);
    QList<SessionSummary> kept;
    for (const SessionSummary &s : sessions)
        if (byDate(s) && byName(s)) kept << s;
    return emptyBoardFilter(kept);
}

QString tileDateText(const QDateTime &start) {
    const QLocale c = QLocale::c();
    return c.toString(start, QStringLiteral("dd / MMM / yyyy h:mm AP"));
}

QString readingTimeText(const QDateTime &time) { return QLocale::c().toString(time, QStringLiteral("h:mm:ss AP")); }

QString sessionTimeText(qint64 durationSecs) {
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 3725 s gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5. Hours do not wrap at a day:
    // 360000 s is "100:00:00".
    return two(durationSecs / 3600) + QLatin1Char(':') + two(durationSecs / 60 % 60) + QLatin1Char(':') + two(durationSecs % 60);
}

std::optional<QDateTime> dayStart(const QString &isoDate) {
    const QDate day = QDate::fromString(isoDate, Qt::ISODate);
    // The length test refuses text after the day, such as "2024-03-05T10:00"; an impossible day
    // like 2023-02-29 is invalid.
    if (!day.isValid() || isoDate.size() != 10) return std::nullopt;
    return QDateTime(day, QTime(0, 0));
}

} // namespace orvato
