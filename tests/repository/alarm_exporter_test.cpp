/*
 * Checks the CSV text of alarm logs and statistics against complete strings, so separators, row
 * order, quoting and line ends all count. Both tests feed tables of cases to one shared exporter.
 * Logs name alarms by mnemonic and statistics by description, and both write "System OK" where
 * there is no alarm.
 */
#include "repository/alarm_exporter.h"

#include <gtest/gtest.h>

using namespace orvato;

namespace {

const Alarm uv{1, 1, QStringLiteral("Under voltage"), QStringLiteral("UV")};
const Alarm oe{3, 4, QStringLiteral("Over excitation"), QStringLiteral("OE")};
// Texts that need quoting: a separator, a delimiter.
const Alarm odd{2, 2, QStringLiteral("Over voltage, \"phase\" L1"), QStringLiteral("O,\"V")};

// Comma, double quote and CRLF: the expected strings below hold only for these three.
const AlarmExporter exporter(CsvWriter{QStringLiteral(","), QStringLiteral("\""), QStringLiteral("\r\n")});

// The heading row is there even without entries, and no line end follows the last row. A quote
// inside a quoted field is doubled, so O,"V becomes "O,""V".
TEST(AlarmExporter, LogRowsAreStateAndSecondsInTheOrderGiven) {
    const struct {
        const char *name;
        QList<AlarmStateLog> logs;
        QString csv;
    } cases[] = {
        {"no entry", {}, QStringLiteral("State,Duration (sec)")},
        {"two alarms and none",
         {{{uv, oe}, 12}, {{}, 0}},
         QStringLiteral("State,Duration (sec)\r\nUV + OE,12\r\nSystem OK,0")},
        {"quoting and full 32-bit seconds",
         {{{odd}, 4294967295u}},
         QStringLiteral("State,Duration (sec)\r\n\"O,\"\"V\",4294967295")},
    };
    for (const auto &c : cases) EXPECT_EQ(exporter.exportLogs(c.logs).toStdString(), c.csv.toStdString()) << c.name;
}

// The first row is the sum of the seconds of all the slots, "System OK" included: 60 + 15 = 75.
TEST(AlarmExporter, StatisticsStartWithTheActiveTimeAndTheHeadings) {
    const struct {
        const char *name;
        QList<AlarmStatistics> stats;
        QString csv;
    } cases[] = {
        // No slot with events: the two heading rows, the time 0.
        {"no events", {}, QStringLiteral("Board Active Time,0\r\nAlarm name,Number of events,Total active time (sec)")},
        {"system ok and an alarm",
         {{std::nullopt, 3, 60}, {oe, 2, 15}},
         QStringLiteral("Board Active Time,75\r\nAlarm name,Number of events,Total active time (sec)\r\nSystem OK,3,60\r\nOver excitation,2,15")},
        {"quoting", {{odd, 1, 1}}, QStringLiteral("Board Active Time,1\r\nAlarm name,Number of events,Total active time (sec)\r\n\"Over voltage, \"\"phase\"\" L1\",1,1")},
        // Two full slots sum past 32 bits.
        {"no wrap",
         {{std::nullopt, 1, 4294967295u}, {uv, 1, 4294967295u}},
         QStringLiteral("Board Active Time,8589934590\r\nAlarm name,Number of events,Total active time (sec)\r\nSystem OK,1,4294967295\r\nUnder voltage,1,4294967295")},
    };
    for (const auto &c : cases) EXPECT_EQ(exporter.exportStats(c.stats).toStdString(), c.csv.toStdString()) << c.name;
}

} // namespace
