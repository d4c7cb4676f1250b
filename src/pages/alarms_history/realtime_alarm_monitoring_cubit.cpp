/*
 * Turns each list of active alarms into a full table of the supported alarms, marked present or
 * absent. The subscription made by _initialize() drives this: every usable event builds a fresh
 * state, whose publish refills the row model. The subscription is renewed when the board connects
 * again, until close() ends the following for good.
 */
#include "pages/alarms_history/realtime_alarm_monitoring_cubit.h"

#include "boards/alarm_configuration.h"
#include "repository/alarm_reader.h"
#include "repository/board_repository.h"

#include <QSet>

namespace orvato {

RealtimeAlarmMonitoringCubit::RealtimeAlarmMonitoringCubit(QObject *parent) : RealtimeAlarmMonitoringCubit(*ServiceRegistry::global(), parent) {}

RealtimeAlarmMonitoringCubit::RealtimeAlarmMonitoringCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    connect(this, &StateHolder::stateChanged, this, [this] {
        QList<QVariantList> rows;
        for (const auto &[alarm, present] : state().rows)
            rows << QVariantList{QStringLiteral("[") + alarm.mnemonic + QStringLiteral("] ") + alarm.description, present};
        _rows.setRows(rows);
    });
    _initialize();
    // A dropped link retires its streams: the link that comes back is followed afresh.
    connect(&service<BoardRepository>(), &BoardRepository::hardwareConnectedChanged, this, [this](bool connected) {
        // close() leaves this connection in place, so without the `_closed` test a returning link
        // would subscribe a closed tab again.
        if (connected && !_closed) _initialize();
    });
}

void RealtimeAlarmMonitoringCubit::_initialize() {
    activeAlarmsSub = service<AlarmReader>().getActiveAlarms(this, [this](const AlarmReader::ActiveAlarmsEvent &event) {
        // Errors come while the board type is unknown: the tab keeps loading.
        if (!event.isSuccess()) return;
        const auto supported = service<AlarmConfiguration>().supportedAlarms();
        // Without the supported list there are no rows to build, so the state published before
        // stays.
        if (supported.is_err()) return;
        QSet<QString> active;
        for (const Alarm &a : event.value()) active.insert(a.mnemonic);
        RealtimeAlarmMonitoringState next;
        // Rows follow the supported list and are matched by mnemonic. An active alarm outside that
        // list gets no row, yet it still makes `systemOk` false, which looks at the event alone.
        for (const Alarm &a : supported.value()) next.rows.append({a, active.contains(a.mnemonic)});
        next.systemOk = event.value().isEmpty();
        next.loading = false;
        _state.publish(std::move(next));
    });
}

void RealtimeAlarmMonitoringCubit::close() {
    _closed = true;
    activeAlarmsSub = {};
}

} // namespace orvato
