/*
 * Loads the alarm log on construction or retry and keeps it twice: `_logs` stays in the order read
 * and feeds the export, while the state's items carry position texts and can be reversed for
 * display. The row model is rebuilt from the state at each stateChanged, through a connection made
 * before the first load so that no publish is missed.
 */
#include "pages/alarms_history/alarm_state_log_tab_cubit.h"

#include "repository/alarm_exporter.h"
#include "repository/alarm_reader.h"
#include "service/file_dialogs.h"
#include "utils/logging.h"

#include <algorithm>

namespace orvato {

AlarmStateLogTabCubit::AlarmStateLogTabCubit(QObject *parent) : AlarmStateLogTabCubit(*ServiceRegistry::global(), parent) {}

AlarmStateLogTabCubit::AlarmStateLogTabCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    connect(this, &StateHolder::stateChanged, this, [this] {
        QList<QVariantList> rows;
        for (const auto &[position, log] : state().items) {
            QStringList details;
            for (const Alarm &a : log.alarms) details << a.description;
            // An entry without alarms still gets one detail line, its state text.
            if (details.isEmpty()) details << AlarmExporter::stateText(log);
            rows << QVariantList{position, AlarmExporter::stateText(log), QString::number(log.duration), details};
        }
        _rows.setRows(rows);
    });
    _initialize();
}

// The index counts from zero and the width of 2 is a minimum: 0 gives 01#, 9 gives 10# and 99
// gives 100#.
QString AlarmStateLogTabCubit::positionText(qsizetype index) { return QStringLiteral("%1#").arg(index + 1, 2, 10, QLatin1Char('0')); }

void AlarmStateLogTabCubit::_initialize() {
    _state.update([](AlarmStateLogTabState &s) {
        s.loading = true;
        s.loadError.clear();
    });
    launch(service<AlarmReader>().getLogs(), [this](const Expected<QList<AlarmStateLog>, QString> &read) {
        if (read.isError()) {
            logError(lcUi, read.error());
            // Items and `_logs` are left alone, so after a failed retry the log read earlier can
            // still be shown and exported.
            _state.update([&](AlarmStateLogTabState &s) {
                s.loading = false;
                s.loadError = read.error();
            });
            return;
        }
        _logs = read.value();
        QList<std::pair<QString, AlarmStateLog>> items;
        for (qsizetype i = 0; i < _logs.size(); ++i) items.append({positionText(i), _logs[i]});
        // Clears `reversed` together with the new items: they are in read order again, even if the
        // list was reversed before a retry.
        _state.publish(_state.get().copyWith(std::move(items), false, false));
    });
}

// Each position text moves with its entry, so three entries then read 03#, 02#, 01#. Items and
// flag change in one publish and cannot disagree.
void AlarmStateLogTabCubit::reverseList() {
    auto items = state().items;
    std::reverse(items.begin(), items.end());
    _state.publish(state().copyWith(std::move(items), !state().reversed));
}

QCoro::Task<Result<Unit>> AlarmStateLogTabCubit::extractAlarmLog() {
    _state.update([](AlarmStateLogTabState &s) { s.exportError.clear(); });
    const QString csv = service<AlarmExporter>().exportLogs(_logs);
    return follow(saveAndShare(registry(), QStringLiteral("alarm_logs"), QStringLiteral("csv"), csv.toUtf8()), [this](const Result<Unit> &saved) {
        if (saved.is_ok()) return;
        logError(lcUi, saved.error());
        _state.update([&](AlarmStateLogTabState &s) { s.exportError = saved.error(); });
    });
}

} // namespace orvato
