/*
 * Shows the link's traffic by polling its log on a timer. Each refresh asks the log for what came
 * after the last position taken, puts it on top of the row list, turns the counters into text and
 * books the next refresh, so the constructor's single call starts the whole cycle. Pausing stops
 * only the taking of rows, and closing ends the cycle. Export reads the log directly and leaves
 * the list and its position alone.
 */
#include "pages/info/bus_traffic_cubit.h"

#include "service/file_dialogs.h"
#include "utils/clock.h"
#include "utils/logging.h"

#include <QDateTime>

namespace orvato {

TrafficRowsModel::TrafficRowsModel(int capacity, QObject *parent) : QAbstractListModel(parent), _capacity(qMax(1, capacity)) {}

void TrafficRowsModel::prepend(const QList<Transaction> &batch) {
    if (batch.isEmpty()) return;
    // Only the newest rows of a batch larger than the list can be shown.
    const qsizetype taken = qMin<qsizetype>(batch.size(), _capacity);
    // Rows to drop so the batch fits. With a capacity of 100, 90 rows and a batch of 30, the
    // overflow is 20 and rows 70 to 89 go. It can't exceed the rows present, because at most a
    // capacity's worth is taken.
    const int overflow = int(_rows.size() + size_t(taken)) - _capacity;
    if (overflow > 0) {
        beginRemoveRows({}, int(_rows.size()) - overflow, int(_rows.size()) - 1);
        _rows.erase(_rows.end() - overflow, _rows.end());
        endRemoveRows();
    }
    beginInsertRows({}, 0, int(taken) - 1);
    // The batch runs oldest first, so pushing each to the front leaves the newest at row 0.
    // Starting at size minus taken skips the oldest of an oversized batch.
    for (qsizetype i = batch.size() - taken; i < batch.size(); ++i) _rows.push_front(batch[i]);
    endInsertRows();
    emit countChanged();
}

int TrafficRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant TrafficRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(_rows.size())) return {};
    const Transaction &t = _rows[size_t(index.row())];
    switch (role) {
    case time: return QDateTime::fromMSecsSinceEpoch(t.timeMs).toString(QStringLiteral("HH:mm:ss.zzz"));
    case link: return trafficLinkText(t.link);
    case function: return trafficFunctionText(t.function);
    case address: return t.address;
    case count_: return t.count;
    case outcome: return trafficOutcomeText(t.outcome, t.exceptionCode);
    // Microseconds to milliseconds with two decimals: 2310 gives "2.31".
    case latency: return QString::number(double(t.latencyUs) / 1000.0, 'f', 2);
    case failed: return t.outcome != TrafficOutcome::answered;
    default: return {};
    }
}

QHash<int, QByteArray> TrafficRowsModel::roleNames() const {
    // Named apart from an item's own properties (a delegate's "count" or "time" would clash).
    return {{time, "timeText"},       {link, "linkText"},       {function, "functionText"}, {address, "addressValue"},
            {count_, "countValue"},   {outcome, "outcomeText"}, {latency, "latencyText"},   {failed, "failed"}};
}

BusTrafficCubit::BusTrafficCubit(QObject *parent) : BusTrafficCubit(*ServiceRegistry::global(), parent) {}

BusTrafficCubit::BusTrafficCubit(ServiceRegistry &registry, QObject *parent)
    : StateHolder(registry, parent), _log(registry.get<BusTrafficLog>().shared_from_this()), _rows(BusTrafficLog::capacity) {
    refresh();
}

BusTrafficCubit::~BusTrafficCubit() = default;

QString BusTrafficCubit::failuresText(const TrafficCounters &counters) {
    const quint64 failures = counters.failures();
    if (failures == 0) return QStringLiteral("0");
    QStringList kinds;
    for (int o = 1; o < trafficOutcomeCount; ++o) {
        const quint64 n = counters.byOutcome[size_t(o)];
        if (n == 0) continue;
        // The exception codes differ from one transaction to the next: counted as one kind.
        const QString name = TrafficOutcome(o) == TrafficOutcome::exception ? QStringLiteral("exception") : trafficOutcomeText(TrafficOutcome(o));
        kinds << QStringLiteral("%1 %2").arg(name).arg(n);
    }
    return QStringLiteral("%1 (%2)").arg(failures).arg(kinds.join(QStringLiteral(", ")));
}

namespace {

QString msText(double ms, bool any) { return any ? QString::number(ms, 'f', 2) + QStringLiteral(" ms") : QStringLiteral("-"); }

} // namespace

void BusTrafficCubit::refresh() {
    // A refresh already booked still arrives after closing; returning before the next is booked is
    // what ends the cycle.
    if (_closed) return;
    TrafficCounters counters;
    // The position stays put while paused, so the first refresh after resuming asks for everything
    // since the pause began.
    if (state().paused) {
        counters = _log->counters();
    } else {
        BusTrafficLog::Batch batch = _log->since(_next);
        _next = batch.next;
        _rows.prepend(batch.transactions);
        counters = batch.counters;
    }
    // Without requests the latencies read "-", not a misleading "0.00 ms".
    const bool any = counters.requests > 0;
    _state.update([&](BusTrafficState &s) {
        s.requests = QString::number(counters.requests);
        s.failures = failuresText(counters);
        s.meanLatency = msText(counters.meanLatencyMs, any);
        s.p95Latency = msText(counters.p95LatencyMs, any);
        s.maxLatency = msText(counters.maxLatencyMs, any);
    });
    schedule();
}

void BusTrafficCubit::schedule() {
    service<Clock>().schedule(refreshMs, this, [this] { refresh(); });
}

// Only flips the flag; the list follows at the next refresh, up to 250 ms later.
void BusTrafficCubit::togglePause() {
    _state.update([](BusTrafficState &s) { s.paused = !s.paused; });
}

QCoro::Task<Result<Unit>> BusTrafficCubit::exportTraffic() {
    // Clears the message of an earlier failure before a new attempt starts.
    _state.update([](BusTrafficState &s) { s.exportError.clear(); });
    // Asks from 0, not from the list's position, so rows already shown are exported too, as are
    // those held back by a pause.
    const QString csv = trafficCsv(_log->since(0).transactions);
    return follow(saveAndShare(registry(), QStringLiteral("bus_traffic"), QStringLiteral("csv"), csv.toUtf8()), [this](const Result<Unit> &saved) {
        if (saved.is_ok()) return;
        logError(lcUi, saved.error());
        _state.update([&](BusTrafficState &s) { s.exportError = saved.error(); });
    });
}

void BusTrafficCubit::close() { _closed = true; }

} // namespace orvato
