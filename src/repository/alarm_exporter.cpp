/*
 * Turns alarm records into rows of text and hands them to the CSV writer given at construction.
 * The static helpers need no writer, so the PDF report words its alarms with them too.
 */
#include "repository/alarm_exporter.h"

#include <QStringList>

namespace orvato {

namespace {
const QString kSystemOk = QStringLiteral("System OK");
}

QString AlarmExporter::stateText(const AlarmStateLog &log) {
    if (log.alarms.isEmpty()) return kSystemOk;
    QStringList names;
    // Mnemonics keep the order of the entry's alarms.
    for (const Alarm &a : log.alarms) names << a.mnemonic;
    return names.join(QStringLiteral(" + "));
}

QString AlarmExporter::statisticName(const AlarmStatistics &stat) { return stat.alarm ? stat.alarm->description : kSystemOk; }

quint64 AlarmExporter::activeTime(const QList<AlarmStatistics> &stats) {
    // Two slots of 4,000,000,000 s add up to 8,000,000,000, beyond the 32-bit limit of
    // 4,294,967,295.
    quint64 sum = 0;
    for (const AlarmStatistics &s : stats) sum += s.duration;
    return sum;
}

QString AlarmExporter::exportLogs(const QList<AlarmStateLog> &logs) const {
    QList<QStringList> rows{{QStringLiteral("State"), QStringLiteral("Duration (sec)")}};
    for (const AlarmStateLog &log : logs) rows << QStringList{stateText(log), QString::number(log.duration)};
    return _writer.convert(rows);
}

QString AlarmExporter::exportStats(const QList<AlarmStatistics> &stats) const {
    // The first row has two cells and the others three; the total stands above the headings.
    QList<QStringList> rows{{QStringLiteral("Board Active Time"), QString::number(activeTime(stats))},
                            {QStringLiteral("Alarm name"), QStringLiteral("Number of events"), QStringLiteral("Total active time (sec)")}};
    for (const AlarmStatistics &s : stats) rows << QStringList{statisticName(s), QString::number(s.count), QString::number(s.duration)};
    return _writer.convert(rows);
}

} // namespace orvato
