// The one source of "now" and of every wait in the program.
// Lives on the UI thread: schedule() callbacks and resumed coroutines run there.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <optional>

namespace orvato {

class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time: for time stamps. It may step (a clock set by hand or by the network).
    virtual qint64 nowMs() const = 0;
    // Milliseconds from a fixed point that never steps back or jumps: for durations.
    virtual qint64 monotonicMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // Runs fn once after delayMs on the UI thread. When context is given and
    // destroyed before then, fn never runs.
    virtual void schedule(qint64 delayMs, QObject *context, std::function<void()> fn) = 0;

    // co_await clock.sleep(250ms): resumes the coroutine after the delay.
    // The coroutine always resumes; a coroutine owned by an object that may
    // die meanwhile checks its QPointer afterwards.
    struct Sleep {
        Clock *clock;
        qint64 delayMs;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const {
            clock->schedule(delayMs, nullptr, [h] { h.resume(); });
        }
        void await_resume() const noexcept {}
    };
    Sleep sleep(std::chrono::milliseconds d) { return Sleep{this, d.count()}; }
};

// Wall-clock time and real timers.
class RealClock final : public Clock {
public:
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    void schedule(qint64 delayMs, QObject *context, std::function<void()> fn) override;
};

// Virtual time for tests: nothing happens until advance() moves time forward,
// and then every due callback runs in deadline order (ties in scheduling order).
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(qint64 startMs = 1'700'000'000'000) : _now(startMs) {}

    qint64 nowMs() const override { return _now + _wallStep; }
    qint64 monotonicMs() const override { return _now; }
    // Sets the wall clock by ms (negative: back) without any time passing.
    void stepWallClock(std::chrono::milliseconds ms) { _wallStep += ms.count(); }
    void schedule(qint64 delayMs, QObject *context, std::function<void()> fn) override;

    // Moves time forward by ms, running each due callback at its own deadline.
    void advance(std::chrono::milliseconds ms);
    // Runs the callbacks due now (delay 0) without moving time.
    void runDue() { advance(std::chrono::milliseconds(0)); }
    std::size_t pendingCount() const { return _pending.size(); }
    // How long until the earliest callback is due; nullopt when none is scheduled.
    std::optional<qint64> msUntilNextDue() const {
        if (_pending.empty()) return std::nullopt;
        return std::max<qint64>(_pending.begin()->first.first - _now, 0);
    }

private:
    struct Entry {
        bool guarded;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    qint64 _now; // monotonic; deadlines are kept in it
    qint64 _wallStep = 0;
    quint64 _sequence = 0;
    std::multimap<std::pair<qint64, quint64>, Entry> _pending;
};

} // namespace orvato
