// Turns the board's alarm areas into records: the alarms present now (a stream),
// the alarm log newest first, and the alarm statistics. UI thread.
#pragma once

#include <QList>

#include "model/alarm_records.h"
#include "repository/board_repository.h"

namespace orvato {

class AlarmConfiguration;

class AlarmReader {
public:
    explicit AlarmReader(ServiceRegistry &registry);

    // One list roughly every 250 ms while the link is up; failed reads are dropped.
    // Until a board type is known every successful read gives an error event.
    using ActiveAlarmsEvent = Expected<QList<Alarm>, QString>;
    [[nodiscard]] RegisterStream::Subscription getActiveAlarms(QObject *context, std::function<void(const ActiveAlarmsEvent &)> callback);

    QCoro::Task<Expected<QList<AlarmStateLog>, QString>> getLogs();
    QCoro::Task<Expected<QList<AlarmStatistics>, QString>> getStats();

    // The elements before index reversed, then the rest reversed: the ring read
    // backwards from the entry before index.
    template <typename T>
    static QList<T> _reorderListFromIndex(const QList<T> &list, qsizetype index) {
        QList<T> out;
        out.reserve(list.size());
        for (qsizetype i = index - 1; i >= 0; --i) out.append(list[i]);
        for (qsizetype i = list.size() - 1; i >= index; --i) out.append(list[i]);
        return out;
    }
    static QList<Alarm> alarmsInWord(const QList<Alarm> &supported, LongWord word);

private:
    QCoro::Task<Expected<QList<LongWord>, QString>> readArea(int start, int end);

    const BoardConfiguration &_config;
    BoardRepository &_repository;
    AlarmConfiguration &_alarmConfiguration;
};

} // namespace orvato
