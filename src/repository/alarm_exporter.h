// The alarm log and the alarm statistics as CSV text, the form both the
// screens' downloads and the command line write. Pure; any thread.
#pragma once

#include <QList>
#include <QString>

#include "model/alarm_records.h"
#include "utils/csv.h"

namespace orvato {

class AlarmExporter {
public:
    explicit AlarmExporter(CsvWriter writer) : _writer(std::move(writer)) {}

    // "State", "Duration (sec)", then one row per entry in the order given.
    QString exportLogs(const QList<AlarmStateLog> &logs) const;
    // "Board Active Time" and the sum of the durations, the column headings,
    // then one row per slot in the order given. With no slots only the two
    // heading rows, the time being 0.
    QString exportStats(const QList<AlarmStatistics> &stats) const;

    // The entry's mnemonics joined by " + ", or "System OK" for an entry without alarms.
    static QString stateText(const AlarmStateLog &log);
    // The alarm's description, or "System OK" for the slot that belongs to no alarm.
    static QString statisticName(const AlarmStatistics &stat);
    // Seconds summed over every slot; 64 bits so that many full 32-bit slots cannot wrap.
    static quint64 activeTime(const QList<AlarmStatistics> &stats);

private:
    CsvWriter _writer;
};

} // namespace orvato
