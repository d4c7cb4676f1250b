// Awaits a task from a test with a hard time limit, running the event loop meanwhile.
#pragma once

#include "libmodbus/modbus_worker.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvato::testing {

namespace detail {
template <typename T>
struct AwaitState {
    std::optional<T> result;
    QEventLoop loop;
};

template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state) {
    state->result.emplace(co_await std::move(task));
    state->loop.quit();
}

struct VoidState {
    bool done = false;
    QEventLoop loop;
};

inline QCoro::Task<void> collectVoid(QCoro::Task<void> task, std::shared_ptr<VoidState> state) {
    co_await std::move(task);
    state->done = true;
    state->loop.quit();
}
} // namespace detail

// The task's result, or nullopt when it did not complete within ms.
template <typename T>
std::optional<T> awaitFor(QCoro::Task<T> task, int ms = 20000) {
    auto state = std::make_shared<detail::AwaitState<T>>();
    auto runner = detail::collect(std::move(task), state);
    if (!state->result) {
        QTimer::singleShot(ms, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return state->result;
}

inline bool awaitFor(QCoro::Task<void> task, int ms = 20000) {
    auto state = std::make_shared<detail::VoidState>();
    auto runner = detail::collectVoid(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(ms, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return state->done;
}

// Runs the event loop until condition holds, at most ms: true when it held.
// The one way tests wait for something to happen (never a sleep).
inline bool waitUntil(const std::function<bool()> &condition, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Lets the work already queued run, without waiting for more.
inline void settle() { QCoreApplication::processEvents(); }

// Like waitUntil, for work that waits on a virtual clock. The clock moves only
// while something is scheduled on it, and never past its next deadline in one
// turn. While a Modbus transaction is on its way, a peer is working in real
// time: the clock then follows the real time spent here, so a virtual timeout
// cannot fire before a real one would. Otherwise it goes straight to the next
// deadline.
template <typename Clock>
bool settle(Clock &clock, const std::function<bool()> &done, int realMs = 20000) {
    QDeadlineTimer deadline(realMs);
    QElapsedTimer real;
    real.start();
    qint64 owedMs = 0; // real time spent while a transaction was on its way, not yet given to the clock
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 spentMs = real.restart();
        const std::optional<qint64> untilDue = clock.msUntilNextDue();
        if (!untilDue) {
            owedMs = 0; // a timer set later counts from its own start
            continue;
        }
        if (ModbusWorker::undelivered() == 0) {
            owedMs = 0;
            clock.advance(std::chrono::milliseconds(*untilDue));
            continue;
        }
        owedMs += spentMs;
        const qint64 step = std::min(owedMs, *untilDue);
        owedMs -= step;
        clock.advance(std::chrono::milliseconds(step));
    }
    return true;
}

// Like awaitFor, moving a virtual clock on as settle() does while the task waits on it.
template <typename T, typename Clock>
std::optional<T> awaitAdvancing(QCoro::Task<T> task, Clock &clock, int realMs = 20000) {
    auto state = std::make_shared<detail::AwaitState<T>>();
    auto runner = detail::collect(std::move(task), state);
    settle(clock, [&] { return state->result.has_value(); }, realMs);
    return state->result;
}

} // namespace orvato::testing
