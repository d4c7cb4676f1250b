/*
 * Keeps a log of bus transactions and turns them into text and CSV. Each record goes into a ring,
 * into the running counters and into a latency histogram under one mutex, then to the listener.
 * Sequence numbers only grow and also pick the ring slot, so a reader can poll with since() and
 * pass the returned next back in.
 */
#include "libmodbus/bus_traffic.h"

#include "utils/csv.h"

#include <QDateTime>

#include <modbus/modbus.h>

#include <bit>
#include <cerrno>
#include <cmath>

namespace orvato {

QString trafficLinkText(TrafficLink link) {
    switch (link) {
    case TrafficLink::usb: return QStringLiteral("USB");
    case TrafficLink::wifi: return QStringLiteral("Wi-Fi");
    case TrafficLink::simulated: return QStringLiteral("simulated");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new enumerator is not handled.
    return {};
}

QString trafficFunctionText(TrafficFunction function) {
    return function == TrafficFunction::read ? QStringLiteral("read") : QStringLiteral("write");
}

QString trafficOutcomeText(TrafficOutcome outcome, int exceptionCode) {
    switch (outcome) {
    case TrafficOutcome::answered: return QStringLiteral("answered");
    case TrafficOutcome::exception: return QStringLiteral("exception %1").arg(exceptionCode);
    case TrafficOutcome::timeout: return QStringLiteral("timeout");
    case TrafficOutcome::framing: return QStringLiteral("CRC or framing error");
    case TrafficOutcome::socketError: return QStringLiteral("socket error");
    case TrafficOutcome::boardLost: return QStringLiteral("board lost");
    }
    return {};
}

QStringList trafficFields(const Transaction &t) {
    // Local time. The latency goes from microseconds to milliseconds with two decimals: 1234
    // becomes 1.23.
    return {QDateTime::fromMSecsSinceEpoch(t.timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
            trafficLinkText(t.link),
            trafficFunctionText(t.function),
            QString::number(t.address),
            QString::number(t.count),
            trafficOutcomeText(t.outcome, t.exceptionCode),
            QString::number(double(t.latencyUs) / 1000.0, 'f', 2)};
}

QString trafficCsv(const QList<Transaction> &transactions) {
    QList<QStringList> rows;
    rows.reserve(transactions.size() + 1);
    rows << trafficFieldNames;
    for (const Transaction &t : transactions) rows << trafficFields(t);
    return CsvWriter{}.convert(rows);
}

TrafficOutcome classifyTrafficFailure(int errnum, int *exceptionCode) {
    // libmodbus numbers the Modbus exceptions upwards from MODBUS_ENOBASE, so EMBXILADD, base plus
    // 2, gives code 2. This range must be tested before the next check, which would also match it.
    // For other outcomes *exceptionCode is left untouched.
    if (errnum > MODBUS_ENOBASE && errnum <= EMBXGTAR) {
        if (exceptionCode) *exceptionCode = errnum - MODBUS_ENOBASE;
        return TrafficOutcome::exception;
    }
    if (errnum >= MODBUS_ENOBASE) return TrafficOutcome::framing; // bad CRC, a frame not the request's, a wrong slave
    switch (errnum) {
    case ETIMEDOUT: return TrafficOutcome::timeout;
    // The peer closed or reset the connection, the adapter went away, or the
    // link was already dropped after such a failure.
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
    case EIO:
    case ENXIO:
    case ENODEV:
    case EBADF: return TrafficOutcome::boardLost;
    default: return TrafficOutcome::socketError;
    }
}

// Small values get a bucket each and negative ones count as 0. Above that, each power of two is
// split into equal steps taken from the five bits below the leading one: 100 has octave 6, 100 >>
// 1 is 50, and its low five bits give step 18.
int LatencyHistogram::bucketOf(qint64 us) {
    if (us < exact) return int(qMax<qint64>(us, 0));
    const int octave = std::bit_width(quint64(us)) - 1; // 6 and up
    const int sub = int((us >> (octave - 5)) & (perOctave - 1));
    return exact + (octave - 6) * perOctave + sub;
}

// The inverse of bucketOf, giving the largest value in the bucket. With perOctave at 32, octave 6
// and step 18 give (32 + 18) * 2 + 1 = 101, so 100 and 101 share a bucket.
qint64 LatencyHistogram::upperBound(int bucket) {
    if (bucket < exact) return bucket;
    const int octave = (bucket - exact) / perOctave + 6;
    const int sub = (bucket - exact) % perOctave;
    const qint64 width = qint64(1) << (octave - 5);
    return (perOctave + sub) * width + width - 1;
}

void LatencyHistogram::add(qint64 us) {
    _buckets[size_t(bucketOf(us))] += 1;
    _count += 1;
}

// Walks the buckets until the ranked sample is covered and returns that bucket's upper edge, which
// can lie above every recorded latency. For 0.95 of 10 samples the rank is ceil(9.5) = 10.
qint64 LatencyHistogram::percentileUs(double fraction) const {
    if (_count == 0) return 0;
    // The rank of the sample at the percentile, counted from 1.
    const quint64 rank = qMax<quint64>(1, quint64(std::ceil(fraction * double(_count))));
    quint64 seen = 0;
    for (size_t b = 0; b < _buckets.size(); ++b) {
        seen += _buckets[b];
        if (seen >= rank) return upperBound(int(b));
    }
    return upperBound(int(_buckets.size()) - 1);
}

// At least one slot, since the ring size is the divisor when a slot is chosen.
BusTrafficLog::BusTrafficLog(int ringCapacity) : _ring(size_t(qMax(1, ringCapacity))) {}

void BusTrafficLog::record(Transaction t) {
    std::shared_ptr<const Listener> listener;
    {
        std::lock_guard lock(_mutex);
        t.sequence = _next;
        _ring[size_t(_next % _ring.size())] = t;
        _next += 1;
        _requests += 1;
        _byOutcome[size_t(t.outcome)] += 1;
        _latencySumUs += t.latencyUs;
        _maxUs = qMax(_maxUs, t.latencyUs);
        _histogram.add(t.latencyUs);
        // Copied under the lock but called after its release, so a listener may call back into the
        // log. The shared pointer keeps it alive if setListener replaces it meanwhile.
        listener = _listener;
    }
    if (listener) (*listener)(t);
}

void BusTrafficLog::record(TrafficLink link, TrafficFunction function, int address, int count, TrafficOutcome outcome, int exceptionCode,
                           std::chrono::steady_clock::time_point start) {
    using namespace std::chrono;
    // The steady clock measures the latency, so a change of the system time cannot distort it;
    // timeMs is the wall-clock time at the end of the exchange.
    const auto end = steady_clock::now();
    Transaction t;
    t.timeMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    t.latencyUs = duration_cast<microseconds>(end - start).count();
    t.address = address;
    t.count = count;
    t.link = link;
    t.function = function;
    t.outcome = outcome;
    t.exceptionCode = exceptionCode;
    record(t);
}

// The ring and _next are left alone, so positions that readers hold stay valid across links.
void BusTrafficLog::startLink() {
    std::lock_guard lock(_mutex);
    _requests = 0;
    _byOutcome.fill(0);
    _latencySumUs = 0;
    _maxUs = 0;
    _histogram.clear();
}

// The caller must hold _mutex. Without requests the latencies keep their initial values, which
// also avoids dividing by zero.
TrafficCounters BusTrafficLog::countersLocked() const {
    TrafficCounters c;
    c.requests = _requests;
    c.byOutcome = _byOutcome;
    if (_requests > 0) {
        c.meanLatencyMs = double(_latencySumUs) / double(_requests) / 1000.0;
        // Capped because the percentile is a bucket's upper edge: a single sample of 100 us could
        // otherwise show a p95 above the maximum.
        c.p95LatencyMs = double(qMin(_histogram.percentileUs(0.95), _maxUs)) / 1000.0;
        c.maxLatencyMs = double(_maxUs) / 1000.0;
    }
    return c;
}

BusTrafficLog::Batch BusTrafficLog::since(quint64 from) const {
    std::lock_guard lock(_mutex);
    Batch batch;
    // With 4 slots and _next at 10 the oldest kept entry is 6, so since(3) returns 6 to 9; the
    // first sequence number reveals the gap.
    const quint64 oldest = _next > _ring.size() ? _next - _ring.size() : 0;
    const quint64 first = qMax(from, oldest);
    if (first < _next) {
        batch.transactions.reserve(qsizetype(_next - first));
        for (quint64 s = first; s < _next; ++s) batch.transactions.append(_ring[size_t(s % _ring.size())]);
    }
    batch.next = _next;
    batch.counters = countersLocked();
    return batch;
}

TrafficCounters BusTrafficLog::counters() const {
    std::lock_guard lock(_mutex);
    return countersLocked();
}

void BusTrafficLog::setListener(Listener listener) {
    std::lock_guard lock(_mutex);
    // An empty function clears the listener, so record() has only the pointer to test.
    _listener = listener ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
}

} // namespace orvato
