// The "Statistics" tab's holder: reads the board's alarm statistics once when
// the tab is built (again on retry()), with the board's active time as their
// summed durations, and downloads them as CSV. UI thread.
#pragma once

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "functional_programming_utils/result.h"
#include "model/alarm_records.h"
#include "pages/rows_model.h"
#include "pages/state_holder.h"

namespace orvato {

struct AlarmStatisticsState {
    Q_GADGET
    QML_VALUE_TYPE(alarmStatisticsState)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString activeTime MEMBER activeTime CONSTANT)
    Q_PROPERTY(QString loadError MEMBER loadError CONSTANT)
    Q_PROPERTY(QString exportError MEMBER exportError CONSTANT)
public:
    bool loading = true;
    QString activeTime;           // whole seconds, in decimal
    QList<AlarmStatistics> stats; // slots with events, as read
    QString loadError;            // why the statistics could not be read; the tab offers Retry
    QString exportError;          // why the last download failed; cleared at the next one
    bool operator==(const AlarmStatisticsState &) const = default;
};

class AlarmStatisticsCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::AlarmStatisticsState state READ state NOTIFY stateChanged)
    // Roles "name" (description or "System OK"), "count" and "duration" (s).
    Q_PROPERTY(orvato::RowsModel *rows READ rows CONSTANT)
public:
    explicit AlarmStatisticsCubit(QObject *parent = nullptr);
    AlarmStatisticsCubit(ServiceRegistry &registry, QObject *parent);

    const AlarmStatisticsState &state() const { return _state.get(); }
    RowsModel *rows() { return &_rows; }

    Q_INVOKABLE void retry() { _loadStatistics(); }
    // Saves the statistics as "alarm_statistics" CSV; a failure is also published as exportError.
    QCoro::Task<Result<Unit>> extractAlarmStatistics();
    Q_INVOKABLE void download() { launch(extractAlarmStatistics()); }

private:
    void _loadStatistics();

    QList<AlarmStatistics> _alarmStats;
    Published<AlarmStatisticsState> _state{this};
    RowsModel _rows{{"name", "count", "duration"}};
};

} // namespace orvato
