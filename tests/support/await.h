// Awaits a task from a test with a hard time limit, running the event loop meanwhile.
#pragma once

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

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

// Like awaitFor, moving a virtual clock forward in steps while the task waits on it.
template <typename T, typename Clock>
std::optional<T> awaitAdvancing(QCoro::Task<T> task, Clock &clock, int maxMs = 60000, int stepMs = 10, int realMs = 20000) {
    auto state = std::make_shared<detail::AwaitState<T>>();
    auto runner = detail::collect(std::move(task), state);
    for (int elapsed = 0; !state->result && elapsed < maxMs; elapsed += stepMs) {
        QCoreApplication::processEvents();
        if (!state->result) clock.advance(std::chrono::milliseconds(stepMs));
    }
    // Work on pool threads or a peer runs in real time: a busy machine may
    // not have finished it within the spins above, so keep waiting for it.
    QDeadlineTimer deadline(realMs);
    while (!state->result && !deadline.hasExpired()) {
        QTimer::singleShot(stepMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
        if (!state->result) clock.advance(std::chrono::milliseconds(stepMs));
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

// Like waitUntil, moving a virtual clock on by step between turns of the event
// loop, for work that waits on that clock. Each turn also waits a little in
// real time: pool threads and peers do not follow the virtual clock.
template <typename Clock>
bool settle(Clock &clock, const std::function<bool()> &done, int realMs = 20000, std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
    QDeadlineTimer deadline(realMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
        clock.advance(step);
    }
    return true;
}

} // namespace orvato::testing
