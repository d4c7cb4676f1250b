// The "Log" tab's holder: reads the board's alarm log once when the tab is
// built (again on retry()), numbers the entries newest first (01#, 02#, ...),
// reverses the shown order on request and downloads the log as CSV, always
// newest first. UI thread.
#pragma once

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

#include "functional_programming_utils/result.h"
#include "model/alarm_records.h"
#include "pages/rows_model.h"
#include "pages/state_holder.h"

namespace orvato {

struct AlarmStateLogTabState {
    Q_GADGET
    QML_VALUE_TYPE(alarmStateLogTabState)
    Q_PROPERTY(bool reversed MEMBER reversed CONSTANT)
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(QString loadError MEMBER loadError CONSTANT)
    Q_PROPERTY(QString exportError MEMBER exportError CONSTANT)
public:
    QList<std::pair<QString, AlarmStateLog>> items; // position text and entry, in the order shown
    bool reversed = false;                          // oldest first
    bool loading = true;
    QString loadError;   // why the log could not be read; the tab offers Retry
    QString exportError; // why the last download failed; cleared at the next one

    AlarmStateLogTabState copyWith(QList<std::pair<QString, AlarmStateLog>> nextItems, std::optional<bool> nextReversed = {},
                                   std::optional<bool> nextLoading = {}) const {
        AlarmStateLogTabState next = *this;
        next.items = std::move(nextItems);
        if (nextReversed) next.reversed = *nextReversed;
        if (nextLoading) next.loading = *nextLoading;
        return next;
    }
    bool operator==(const AlarmStateLogTabState &) const = default;
};

class AlarmStateLogTabCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::AlarmStateLogTabState state READ state NOTIFY stateChanged)
    // Roles "position", "stateText" (mnemonics or "System OK"), "duration" (s) and
    // "details" (descriptions, or "System OK"), in the order shown.
    Q_PROPERTY(orvato::RowsModel *rows READ rows CONSTANT)
public:
    explicit AlarmStateLogTabCubit(QObject *parent = nullptr);
    AlarmStateLogTabCubit(ServiceRegistry &registry, QObject *parent);

    const AlarmStateLogTabState &state() const { return _state.get(); }
    RowsModel *rows() { return &_rows; }
    // The log as read, newest first, whatever the order shown.
    const QList<AlarmStateLog> &logs() const { return _logs; }

    // "01#" for the first entry: at least two digits.
    static QString positionText(qsizetype index);

    Q_INVOKABLE void reverseList();
    Q_INVOKABLE void retry() { _initialize(); }
    // Saves the log as "alarm_logs" CSV; a failure is also published as exportError.
    QCoro::Task<Result<Unit>> extractAlarmLog();
    Q_INVOKABLE void download() { launch(extractAlarmLog()); }

private:
    void _initialize();

    QList<AlarmStateLog> _logs;
    Published<AlarmStateLogTabState> _state{this};
    RowsModel _rows{{"position", "stateText", "duration", "details"}};
};

} // namespace orvato
