// The "Real Time" tab's holder: every alarm the connected board supports, in
// catalogue order, with whether it is present now. Follows the active alarms
// while the tab lives. UI thread.
#pragma once

#include <QList>
#include <QtQml/qqmlregistration.h>

#include <utility>

#include "model/alarm.h"
#include "pages/rows_model.h"
#include "pages/state_holder.h"
#include "repository/board_repository.h"

namespace orvato {

struct RealtimeAlarmMonitoringState {
    Q_GADGET
    QML_VALUE_TYPE(realtimeAlarmMonitoringState)
    Q_PROPERTY(bool systemOk MEMBER systemOk CONSTANT)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
public:
    QList<std::pair<Alarm, bool>> rows; // supported alarms, present or not
    bool systemOk = false;              // no alarm present
    bool loading = true;                // until the first list of active alarms
    bool operator==(const RealtimeAlarmMonitoringState &) const = default;
};

class RealtimeAlarmMonitoringCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::RealtimeAlarmMonitoringState state READ state NOTIFY stateChanged)
    // Roles "label" ("[" mnemonic "] " description) and "present", one row per supported alarm.
    Q_PROPERTY(orvato::RowsModel *rows READ rows CONSTANT)
public:
    explicit RealtimeAlarmMonitoringCubit(QObject *parent = nullptr);
    RealtimeAlarmMonitoringCubit(ServiceRegistry &registry, QObject *parent);

    const RealtimeAlarmMonitoringState &state() const { return _state.get(); }
    RowsModel *rows() { return &_rows; }
    void close() override;

private:
    void _initialize();

    RegisterStream::Subscription activeAlarmsSub;
    bool _closed = false;
    Published<RealtimeAlarmMonitoringState> _state{this};
    RowsModel _rows{{"label", "present"}};
};

} // namespace orvato
