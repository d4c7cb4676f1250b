// The archive's filter rules and texts.
#include "model/session_filter.h"

#include "model/session.h"

#include <gtest/gtest.h>

using namespace orvato;

namespace {

// Builds a local time, so the expected texts and day bounds hold in whatever time zone the tests
// run.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

SessionSummary summary(const QDateTime &start, std::optional<QString> name) {
    return SessionSummary{QStringLiteral("x.json"), start.toMSecsSinceEpoch(), std::move(name), 10};
}

QStringList names(const QList<SessionSummary> &list) {
    QStringList out;
    for (const auto &s : list) out << s.boardName.value_or(QStringLiteral("<none>"));
    return out;
}

TEST(SessionFilter, KeepsByDateWindowThenNameAndNeverAnEmptyName) {
    // The last two sessions start on 6 March, inside several of the windows below, so it is their
    // empty and missing names that keep them out. The others lie at, after and one minute before
    // midnight of 5 March to probe the bounds.
    const QList<SessionSummary> sessions{
        summary(at(2024, 3, 5, 15, 7), QStringLiteral("Orvato-147")), summary(at(2024, 3, 5, 0, 0), QStringLiteral("Orvato-47")),
        summary(at(2024, 3, 4, 23, 59), QStringLiteral("orvato-470")), summary(at(2024, 3, 6), QString()),
        summary(at(2024, 3, 6), std::nullopt),
    };
    struct Case {
        const char *name;
        QString text;
        QDateTime start;
        QDateTime end;
        QStringList kept;
    };
    // Both bounds are inclusive instants, not whole days: an end of 5 March 00:00 keeps the
    // session at exactly that time and drops the one at 15:07. Equal bounds still keep that one
    // session. The text "47" is found in 147, 47 and 470 alike.
    const QList<Case> cases{
        {"no filter", {}, SessionFilter::minDate(), SessionFilter::maxDate(), {"Orvato-147", "Orvato-47", "orvato-470"}},
        {"substring anywhere", "47", SessionFilter::minDate(), SessionFilter::maxDate(), {"Orvato-147", "Orvato-47", "orvato-470"}},
        {"case counts", "ORVATO", SessionFilter::minDate(), SessionFilter::maxDate(), {}},
        {"case counts, lower", "orvato", SessionFilter::minDate(), SessionFilter::maxDate(), {"orvato-470"}},
        {"start day at 00:00 included", {}, at(2024, 3, 5), SessionFilter::maxDate(), {"Orvato-147", "Orvato-47"}},
        {"end day at 00:00: later that day is out", {}, SessionFilter::minDate(), at(2024, 3, 5), {"Orvato-47", "orvato-470"}},
        {"both bounds one instant", {}, at(2024, 3, 5), at(2024, 3, 5), {"Orvato-47"}},
    };
    for (const Case &c : cases) {
        SessionFilter filter;
        // The fields are set directly, without setBound, so the bounds reach apply just as the
        // case gives them.
        filter.boardName = c.text;
        filter.start = c.start;
        filter.end = c.end;
        // The kept sessions must also come in the order of the input list.
        EXPECT_EQ(names(filter.apply(sessions)), c.kept) << c.name;
    }
}

TEST(SessionFilter, ABoundNeverCrossesTheOther) {
    SessionFilter f;
    f.setBound(FilterDatePicker::start, at(2024, 3, 10));
    // The bound being moved gives way and the other stays: asking for 1 March with a start of 10
    // March sets the end to 10 March.
    f.setBound(FilterDatePicker::end, at(2024, 3, 1));
    EXPECT_EQ(f.end, at(2024, 3, 10)) << "an end before the start becomes the start";
    f.setBound(FilterDatePicker::end, at(2024, 3, 20));
    f.setBound(FilterDatePicker::start, at(2024, 4, 1));
    EXPECT_EQ(f.start, at(2024, 3, 20)) << "a start after the end becomes the end";
}

TEST(SessionFilter, ButtonTextsNameTheBoundOnceItMovedAnHourAndResetRestoresThem) {
    SessionFilter f;
    EXPECT_EQ(f.startButtonText(), QStringLiteral("Start date"));
    EXPECT_EQ(f.endButtonText(), QStringLiteral("End date"));
    // 3599 s is one second short of an hour; the bound has moved, but the button keeps its general
    // text.
    f.setBound(FilterDatePicker::start, SessionFilter::minDate().addSecs(3599));
    EXPECT_EQ(f.startButtonText(), QStringLiteral("Start date")) << "within the hour";
    f.setBound(FilterDatePicker::start, at(2024, 3, 5));
    f.setBound(FilterDatePicker::end, at(2024, 12, 25));
    EXPECT_EQ(f.startButtonText(), QStringLiteral("05-March-2024"));
    EXPECT_EQ(f.endButtonText(), QStringLiteral("25-December-2024"));
    f.boardName = QStringLiteral("47");
    f.reset();
    // Compares the whole filter, so the search text has to be cleared as well as the bounds.
    EXPECT_EQ(f, SessionFilter());
    EXPECT_EQ(f.startButtonText(), QStringLiteral("Start date"));
}

TEST(SessionFilter, Texts) {
    // The hour has no leading zero and runs on a 12-hour clock, where half past midnight is 12:30
    // AM.
    EXPECT_EQ(tileDateText(at(2024, 3, 5, 15, 7)), QStringLiteral("05 / Mar / 2024 3:07 PM"));
    EXPECT_EQ(tileDateText(at(2024, 11, 25, 0, 30)), QStringLiteral("25 / Nov / 2024 12:30 AM"));
    // 3725 s is 1 h, 2 min and 5 s. Hours are padded to two digits but may grow beyond them, as in
    // 100:00:59.
    EXPECT_EQ(sessionTimeText(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(sessionTimeText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(sessionTimeText(100 * 3600 + 59), QStringLiteral("100:00:59"));
    EXPECT_EQ(dayStart(QStringLiteral("2024-03-05")), at(2024, 3, 5));
    // Month and day need two digits, and a day the calendar lacks, like 30 February, gives nothing
    // instead of rolling over into March.
    EXPECT_EQ(dayStart(QStringLiteral("2024-3-5")), std::nullopt);
    EXPECT_EQ(dayStart(QStringLiteral("2024-02-30")), std::nullopt);
}

} // namespace
