// The bus traffic of the open link: every Modbus transaction, for the
// technician chasing a link that misbehaves. The link's worker thread records
// (a few tens of nanoseconds under one uncontended lock, no allocation); views
// take what is new in batches when they choose, so nothing runs on the UI
// thread per transaction.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvato {

enum class TrafficLink : quint8 { usb, wifi, simulated };
enum class TrafficFunction : quint8 { read, write };
enum class TrafficOutcome : quint8 { answered, exception, timeout, framing, socketError, boardLost };
inline constexpr int trafficOutcomeCount = 6;

struct Transaction {
    quint64 sequence = 0;   // given by the log, from 0 on
    qint64 timeMs = 0;      // wall clock, milliseconds since the epoch
    qint64 latencyUs = 0;   // from the request's start to its end, answered or not
    int address = 0;
    int count = 0;          // 16-bit registers
    TrafficLink link = TrafficLink::simulated;
    TrafficFunction function = TrafficFunction::read;
    TrafficOutcome outcome = TrafficOutcome::answered;
    int exceptionCode = 0;  // the board's exception code, with TrafficOutcome::exception
    bool operator==(const Transaction &) const = default;
};

// Since the link came up.
struct TrafficCounters {
    quint64 requests = 0;
    std::array<quint64, trafficOutcomeCount> byOutcome{};
    double meanLatencyMs = 0;
    double p95LatencyMs = 0; // a bucket's upper bound (about 3 % wide), never above the longest
    double maxLatencyMs = 0;
    quint64 failures() const { return requests - byOutcome[size_t(TrafficOutcome::answered)]; }
    bool operator==(const TrafficCounters &) const = default;
};

// Texts of the fields, the same in the list, the CSV and the command line's trace.
QString trafficLinkText(TrafficLink link);
QString trafficFunctionText(TrafficFunction function);
// "answered", "exception 2", "timeout", ...
QString trafficOutcomeText(TrafficOutcome outcome, int exceptionCode = 0);
// Time (local, to the millisecond), link, function, address, count, outcome, latency in ms.
QStringList trafficFields(const Transaction &t);
inline const QStringList trafficFieldNames{QStringLiteral("Time"),  QStringLiteral("Link"),    QStringLiteral("Function"),
                                           QStringLiteral("Address"), QStringLiteral("Count"), QStringLiteral("Outcome"),
                                           QStringLiteral("Latency (ms)")};

// The transactions as the program's CSV: a heading row of the field names, then one row each.
QString trafficCsv(const QList<Transaction> &transactions);

// What a failed libmodbus call's errno says happened on the bus.
TrafficOutcome classifyTrafficFailure(int errnum, int *exceptionCode);

// Latencies in buckets 3 % wide (exact below 64 µs): the 95th percentile since
// the link came up, in fixed memory however long the link stays up.
class LatencyHistogram {
public:
    void add(qint64 us);
    void clear() { _buckets.fill(0); _count = 0; }
    // The smallest bucket bound at or under which fraction of the latencies lie.
    qint64 percentileUs(double fraction) const;

private:
    static constexpr int exact = 64;
    static constexpr int perOctave = 32;
    static int bucketOf(qint64 us);
    static qint64 upperBound(int bucket);
    std::array<quint64, exact + perOctave * 58> _buckets{};
    quint64 _count = 0;
};

class BusTrafficLog : public std::enable_shared_from_this<BusTrafficLog> {
public:
    static constexpr int capacity = 10000;
    using Listener = std::function<void(const Transaction &)>;

    explicit BusTrafficLog(int ringCapacity = capacity);

    // Any thread. The sequence is given here; the counters follow.
    void record(Transaction t);
    // Helper for the links: times a transaction from start to now.
    void record(TrafficLink link, TrafficFunction function, int address, int count, TrafficOutcome outcome, int exceptionCode,
                std::chrono::steady_clock::time_point start);
    // A link came up: the counters start again; the transactions before stay
    // listed (they show how the last link was lost).
    void startLink();

    struct Batch {
        QList<Transaction> transactions; // oldest first
        quint64 next = 0;                // the sequence to ask from next time
        TrafficCounters counters;
    };
    // The transactions from sequence `from` on that the ring still holds.
    Batch since(quint64 from) const;
    TrafficCounters counters() const;

    // Called after each record, on the recording thread (the command line's trace).
    void setListener(Listener listener);

private:
    TrafficCounters countersLocked() const;

    mutable std::mutex _mutex;
    std::vector<Transaction> _ring;
    quint64 _next = 0;
    quint64 _requests = 0;
    std::array<quint64, trafficOutcomeCount> _byOutcome{};
    qint64 _latencySumUs = 0;
    qint64 _maxUs = 0;
    LatencyHistogram _histogram;
    std::shared_ptr<const Listener> _listener;
};

} // namespace orvato
