/*
 * Loads the alarm statistics on construction or retry, publishes them with their total time, and
 * exports them on request. `_alarmStats` holds the last successful read and is what the export
 * uses; the state's copy feeds the row model through the stateChanged connection, which is made
 * before the first load starts.
 */
#include "pages/alarms_history/alarm_statistics_cubit.h"

#include "repository/alarm_exporter.h"
#include "repository/alarm_reader.h"
#include "service/file_dialogs.h"
#include "utils/logging.h"

namespace orvato {

AlarmStatisticsCubit::AlarmStatisticsCubit(QObject *parent) : AlarmStatisticsCubit(*ServiceRegistry::global(), parent) {}

AlarmStatisticsCubit::AlarmStatisticsCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    connect(this, &StateHolder::stateChanged, this, [this] {
        QList<QVariantList> rows;
        for (const AlarmStatistics &s : state().stats) rows << QVariantList{AlarmExporter::statisticName(s), QString::number(s.count), QString::number(s.duration)};
        _rows.setRows(rows);
    });
    _loadStatistics();
}

void AlarmStatisticsCubit::_loadStatistics() {
    _state.update([](AlarmStatisticsState &s) {
        s.loading = true;
        s.loadError.clear();
    });
    launch(service<AlarmReader>().getStats(), [this](const Expected<QList<AlarmStatistics>, QString> &read) {
        if (read.isError()) {
            logError(lcUi, read.error());
            // Only the loading flag and the error change. After a failed retry the earlier
            // statistics, their total and the export data all remain.
            _state.update([&](AlarmStatisticsState &s) {
                s.loading = false;
                s.loadError = read.error();
            });
            return;
        }
        _alarmStats = read.value();
        // Total and list change in one update, so no observer sees new statistics beside an old
        // total. Durations of 120 and 30 give an active time of "150".
        _state.update([&](AlarmStatisticsState &s) {
            s.loading = false;
            s.activeTime = QString::number(AlarmExporter::activeTime(_alarmStats));
            s.stats = _alarmStats;
        });
    });
}

// The old error is cleared before the new attempt, so a message seen afterwards belongs to this
// export. Success leaves the state as it is; a failure is logged, published and still returned to
// the caller.
QCoro::Task<Result<Unit>> AlarmStatisticsCubit::extractAlarmStatistics() {
    _state.update([](AlarmStatisticsState &s) { s.exportError.clear(); });
    const QString csv = service<AlarmExporter>().exportStats(_alarmStats);
    return follow(saveAndShare(registry(), QStringLiteral("alarm_statistics"), QStringLiteral("csv"), csv.toUtf8()), [this](const Result<Unit> &saved) {
        if (saved.is_ok()) return;
        logError(lcUi, saved.error());
        _state.update([&](AlarmStatisticsState &s) { s.exportError = saved.error(); });
    });
}

} // namespace orvato
