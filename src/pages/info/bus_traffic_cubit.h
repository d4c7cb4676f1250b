// The communications page's traffic: the counters of the open link and its
// transactions, newest first. New transactions are taken from the link's log
// in batches, at most four times a second, so a fast link never floods the
// window. UI thread.
#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <deque>
#include <memory>

#include "libmodbus/bus_traffic.h"
#include "pages/state_holder.h"
#include "utils/errors.h"

namespace orvato {

// The transactions, newest first, at most one ring's worth.
class TrafficRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { time = Qt::UserRole + 1, link, function, address, count_, outcome, latency, failed };

    explicit TrafficRowsModel(int capacity, QObject *parent = nullptr);
    // Puts batch (oldest first) on top and lets the oldest rows go beyond the capacity.
    void prepend(const QList<Transaction> &batch);
    const Transaction &at(int row) const { return _rows[size_t(row)]; }
    int count() const { return int(_rows.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    int _capacity;
    std::deque<Transaction> _rows;
};

struct BusTrafficState {
    Q_GADGET
    QML_VALUE_TYPE(busTrafficState)
    Q_PROPERTY(bool paused MEMBER paused CONSTANT)
    Q_PROPERTY(QString requests MEMBER requests CONSTANT)
    Q_PROPERTY(QString failures MEMBER failures CONSTANT)
    Q_PROPERTY(QString meanLatency MEMBER meanLatency CONSTANT)
    Q_PROPERTY(QString p95Latency MEMBER p95Latency CONSTANT)
    Q_PROPERTY(QString maxLatency MEMBER maxLatency CONSTANT)
    Q_PROPERTY(QString exportError MEMBER exportError CONSTANT)
public:
    bool paused = false;
    QString requests = QStringLiteral("0");
    // "0", or the total and each kind that occurred: "3 (timeout 2, exception 1)".
    QString failures = QStringLiteral("0");
    QString meanLatency, p95Latency, maxLatency; // "2.31 ms", or "-" before any transaction
    QString exportError;
    bool operator==(const BusTrafficState &) const = default;
};

class BusTrafficCubit : public StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::BusTrafficState state READ state NOTIFY stateChanged)
    Q_PROPERTY(orvato::TrafficRowsModel *rows READ rows CONSTANT)
public:
    static constexpr int refreshMs = 250;

    explicit BusTrafficCubit(QObject *parent = nullptr);
    BusTrafficCubit(ServiceRegistry &registry, QObject *parent);
    ~BusTrafficCubit() override;

    const BusTrafficState &state() const { return _state.get(); }
    TrafficRowsModel *rows() { return &_rows; }

    // While paused the list stands still; the counters go on, and resuming
    // brings the list up to date.
    Q_INVOKABLE void togglePause();
    // The transactions the log holds, oldest first, as CSV through the save
    // dialog or share sheet.
    Q_INVOKABLE QCoro::Task<Result<Unit>> exportTraffic();
    Q_INVOKABLE void close() override;

    static QString failuresText(const TrafficCounters &counters);

private:
    void refresh();
    void schedule();

    std::shared_ptr<BusTrafficLog> _log;
    TrafficRowsModel _rows;
    Published<BusTrafficState> _state{this};
    quint64 _next = 0;
    bool _closed = false;
};

} // namespace orvato
