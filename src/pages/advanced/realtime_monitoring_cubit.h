// The realtime register monitor's holder: four consecutive long words from a
// typed address, read again half a second after every completed read and
// decoded by each register's data type. One per monitor view; UI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "functional_programming_utils/result.h"
#include "model/long_word.h"
#include "pages/rows_model.h"
#include "pages/state_holder.h"
#include "utils/errors.h"

namespace orvato {

class BoardConfiguration;

// One row of the monitor's table.
struct RealtimeMonitoringData {
    int address = 0;
    QString description; // empty for an address the register map does not describe
    QString value;       // decoded by the register's data type (unsigned without an entry)
    bool operator==(const RealtimeMonitoringData &) const = default;
};

using RealtimeMonitoringValue = Expected<QList<RealtimeMonitoringData>, OrvatoError>;

struct RealtimeMonitoringState {
    Q_GADGET
    QML_VALUE_TYPE(realtimeMonitoringState)
    // The red line under the field; empty while the value is a success.
    Q_PROPERTY(QString errorText READ errorText CONSTANT)
public:
    RealtimeMonitoringValue value{QList<RealtimeMonitoringData>{}};

    RealtimeMonitoringState copyWith(RealtimeMonitoringValue next) const { return {std::move(next)}; }
    QString errorText() const;
    bool operator==(const RealtimeMonitoringState &) const = default;
};

class RealtimeMonitoringCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::RealtimeMonitoringState state READ state NOTIFY stateChanged)
    // Roles "address", "label" ("[" address "] " description) and "value"; empty on an error.
    Q_PROPERTY(orvato::RowsModel *rows READ rows CONSTANT)
public:
    explicit RealtimeMonitoringCubit(QObject *parent = nullptr);
    RealtimeMonitoringCubit(ServiceRegistry &registry, QObject *parent);
    ~RealtimeMonitoringCubit() override;

    const RealtimeMonitoringState &state() const { return _state.get(); }
    RowsModel *rows() { return &_rows; }

    // Every change of the address field: ends the polling of the text before.
    Q_INVOKABLE void setAddressToMonitor(const QString &text);
    void close() override;

    static QList<RealtimeMonitoringData> _mapLongWordsToRealtimeMonitoringData(const BoardConfiguration &config, int address,
                                                                             const QList<LongWord> &words);

private:
    void waitThenRead();
    void read();

    Published<RealtimeMonitoringState> _state{this};
    RowsModel _rows{{"address", "label", "value"}};
    // The current polling stream; deleting it cancels its pending wait and
    // drops the result of its read in flight.
    std::unique_ptr<QObject> _poll;
    int _address = 0;
    // A read of this monitor is on the link, maybe of a stream already ended:
    // the next stream's first read waits for it, so reads never overlap.
    bool _reading = false;
    bool _readDeferred = false;
};

} // namespace orvato
