// One worker thread per open Modbus link. Its ModbusClient is only touched on
// that thread; jobs run one at a time in the order they were posted, so two
// transactions never overlap, and their results come back to the awaiting
// coroutine on the UI thread. The object itself is created, used and destroyed
// on the UI thread.
#pragma once

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "libmodbus/modbus_client.h"
#include "utils/serial_executor.h"

namespace orvato {

// How long the UI thread may go on picking up quick answers without a turn
// of its event loop: a caller reading in a tight loop from a fast peer must
// not starve painting and input.
struct QuickAnswerBudget {
    static constexpr std::chrono::milliseconds span{4};
    static bool allows(std::chrono::steady_clock::time_point now) { return !inRun() || now - runStart() < span; }
    static void picked(std::chrono::steady_clock::time_point now) {
        if (!inRun()) runStart() = now;
        inRun() = true;
    }
    static void loopTurned() { inRun() = false; }

private:
    static bool &inRun() {
        thread_local bool value = false;
        return value;
    }
    static std::chrono::steady_clock::time_point &runStart() {
        thread_local std::chrono::steady_clock::time_point value;
        return value;
    }
};

class ModbusWorker {
public:
    // quickAnswer: how long an awaiting caller watches for the answer before it
    // returns to the event loop (zero: at once). Worth it only where answers
    // come faster than a thread wakes up, as on a network link.
    explicit ModbusWorker(std::chrono::microseconds quickAnswer = std::chrono::microseconds(0));
    ModbusWorker(const ModbusWorker &) = delete;
    ModbusWorker &operator=(const ModbusWorker &) = delete;
    // Closes the client after the queued jobs and joins the thread. After an
    // awaited close() the queue is empty and this returns at once.
    ~ModbusWorker();

    // Runs fn(client) on the worker thread after every job posted before it.
    // Once close() has been called, jobs still queued (and later ones) do not
    // touch the bus: they complete with whenClosed.
    template <typename F, typename R = std::invoke_result_t<F, ModbusClient &>>
    QCoro::Task<R> run(F fn, R whenClosed) {
        // Not a coroutine itself: the job owns fn from here on, and g++ 12
        // mishandles class-type parameters of coroutines given temporaries.
        auto completion = std::make_shared<Completion<R>>();
        completion->quickAnswer = _quickAnswer;
        completion->outstanding = std::shared_ptr<const std::atomic<int>>(_state, &_state->outstanding);
        _state->outstanding.fetch_add(1, std::memory_order_relaxed);
        post([state = _state, completion, fn = std::move(fn), whenClosed = std::move(whenClosed)]() mutable {
            if (state->closing.load())
                completion->result.emplace(std::move(whenClosed));
            else
                completion->result.emplace(fn(state->client));
            state->outstanding.fetch_sub(1, std::memory_order_relaxed);
            finish(completion);
        });
        return awaitCompletion(completion);
    }

    // Marks the link closing at once (queued jobs fail without touching the
    // bus), then closes and releases the client once the running job is done.
    // Closing twice closes once.
    QCoro::Task<void> close();
    bool isClosing() const { return _state->closing.load(); }

private:
    // A job's result on its way from the worker thread to the coroutine awaiting
    // it on the UI thread. result is written by the worker before phase turns
    // answered; done and waiter are only touched on the UI thread.
    enum Phase : int { pending, watched, answered };
    template <typename R>
    struct Completion {
        std::optional<R> result;
        std::atomic<int> phase{pending};
        std::chrono::microseconds quickAnswer{0};
        std::shared_ptr<const std::atomic<int>> outstanding; // jobs posted and not yet answered
        bool done = false;
        std::coroutine_handle<> waiter;
    };

    // Points at the completion, which the awaiting frame keeps alive: the awaiter
    // may be copied, and g++ 12 may destroy a temporary awaiter twice, so it must
    // be trivially destructible.
    template <typename R>
    struct CompletionAwaiter {
        Completion<R> *completion;
        // A quick answer (a loopback or local peer) is picked up without going
        // back to the event loop: waking a sleeping thread costs more than the
        // answer itself there. The wait is bounded far below a frame, and while
        // the caller watches, the worker posts nothing back.
        bool await_ready() const noexcept {
            if (completion->done) return true;
            // With other requests queued their answers keep the loop busy anyway.
            if (completion->quickAnswer.count() == 0 || completion->outstanding->load(std::memory_order_relaxed) > 1) return false;
            auto now = std::chrono::steady_clock::now();
            if (!QuickAnswerBudget::allows(now)) return false;
            int seen = pending;
            // Already answered: its delivery is posted as well and finds nothing to resume.
            if (!completion->phase.compare_exchange_strong(seen, watched, std::memory_order_acq_rel)) return pick(now);
            const auto until = now + completion->quickAnswer;
            while (completion->phase.load(std::memory_order_acquire) != answered) {
                now = std::chrono::steady_clock::now();
                if (now >= until) {
                    seen = watched;
                    // Stops watching unless the answer came in meanwhile, so the worker posts it.
                    if (completion->phase.compare_exchange_strong(seen, pending, std::memory_order_acq_rel)) return false;
                    break;
                }
                // Yields rather than spins: on a machine of two cores the worker
                // woken by the answer may be waiting for this very core.
                std::this_thread::yield();
            }
            return pick(now);
        }
        bool pick(std::chrono::steady_clock::time_point now) const noexcept {
            completion->done = true;
            QuickAnswerBudget::picked(now);
            return true;
        }
        void await_suspend(std::coroutine_handle<> h) const noexcept { completion->waiter = h; }
        R await_resume() const { return std::move(*completion->result); }
    };

    // Worker thread, once result is written: hands it to the watching caller, or
    // posts it to the application object, which outlives every worker, so an
    // awaiting coroutine is always resumed.
    template <typename R>
    static void finish(const std::shared_ptr<Completion<R>> &completion) {
        if (completion->phase.exchange(answered, std::memory_order_acq_rel) == watched) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion] {
                QuickAnswerBudget::loopTurned();
                completion->done = true;
                if (auto h = std::exchange(completion->waiter, nullptr)) h.resume();
            },
            Qt::QueuedConnection);
    }

    template <typename R>
    static QCoro::Task<R> awaitCompletion(std::shared_ptr<Completion<R>> completion) {
        co_return co_await CompletionAwaiter<R>{completion.get()};
    }

    struct State {
        ModbusClient client;
        std::atomic<bool> closing{false};
        std::atomic<int> outstanding{0};
    };
    void post(std::function<void()> job) { _executor.post(std::move(job)); }

    std::chrono::microseconds _quickAnswer;
    std::shared_ptr<State> _state;
    SerialExecutor _executor;
};

} // namespace orvato
