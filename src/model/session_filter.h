// The archive's filters, shared by the archive page and orvato-cli: a board
// name substring and a start-date window whose bounds never cross. Any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orvato {

struct SessionSummary;

enum class FilterDatePicker { start, end };

class SessionFilter {
public:
    // The unfiltered bounds: 1 January 2000 and 1 January 2500, 00:00 local.
    static QDateTime minDate();
    static QDateTime maxDate();

    QString boardName; // case-sensitive substring; empty keeps every name
    QDateTime start = minDate();
    QDateTime end = maxDate();

    // Sets one bound; it never crosses the other one.
    void setBound(FilterDatePicker picker, const QDateTime &date);
    void reset() { *this = SessionFilter(); }
    // "Start date" / "End date" while the bound is within the hour of its
    // unfiltered value, the date ("05-March-2024") otherwise.
    QString startButtonText() const;
    QString endButtonText() const;

    // Newest-first order kept; sessions without a board name are never kept.
    QList<SessionSummary> apply(const QList<SessionSummary> &sessions) const;

    bool operator==(const SessionFilter &) const = default;
};

// The three steps of the filter, in the order it applies them.
std::function<bool(const SessionSummary &)> dateFilterer(const QDateTime &start, const QDateTime &end);
std::function<bool(const SessionSummary &)> nameFilterer(const QString &text);
QList<SessionSummary> emptyBoardFilter(const QList<SessionSummary> &sessions);

// A session's start as tiles and the detail page show it: "05 / Mar / 2024 3:07 PM".
QString tileDateText(const QDateTime &start);
// The time of day of one reading, as the tiles' dates write it with seconds ("2:30:15 PM").
QString readingTimeText(const QDateTime &time);
// A duration as hours, minutes and seconds of at least two digits: 3725 s is "01:02:05".
QString sessionTimeText(qint64 durationSecs);
// A day given as YYYY-MM-DD, at 00:00 local time.
std::optional<QDateTime> dayStart(const QString &isoDate);

} // namespace orvato
