// One worker thread per open Modbus link. Its ModbusClient is only touched on
// that thread; jobs run one at a time in the order they were posted, so two
// transactions never overlap, and each result comes back to the awaiting
// coroutine on the UI thread as one posted event. The object itself is
// created, used and destroyed on the UI thread.
#pragma once

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "libmodbus/modbus_client.h"
#include "utils/serial_executor.h"

namespace orvato {

class ModbusWorker {
public:
    ModbusWorker();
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
        ++s_undelivered;
        _executor.post([state = _state, completion, fn = std::move(fn), whenClosed = std::move(whenClosed)]() mutable {
            if (state->closing.load())
                completion->result.emplace(std::move(whenClosed));
            else
                completion->result.emplace(fn(state->client));
            deliver(completion);
        });
        return awaitCompletion(completion);
    }

    // Marks the link closing at once (queued jobs fail without touching the
    // bus), then closes and releases the client once the running job is done.
    // Closing twice closes once.
    QCoro::Task<void> close();
    bool isClosing() const { return _state->closing.load(); }

    // Results posted (or still to be posted) to the UI thread and not yet
    // handed to their coroutines, over every worker. A program ending waits
    // for none left: a result never delivered leaves its coroutines suspended.
    static int undelivered() { return s_undelivered.load(); }
    // Runs the UI thread's events until no result is undelivered, or for at
    // most `most` (a board that answers no more): called as the program ends,
    // while the objects those coroutines return to still exist.
    static void deliverPending(std::chrono::milliseconds most);

private:
    // A job's result on its way from the worker thread to the coroutine awaiting
    // it. result is written on the worker thread before the delivery is posted;
    // everything else is only touched on the UI thread.
    template <typename R>
    struct Completion {
        std::optional<R> result;
        bool done = false;
        std::coroutine_handle<> waiter;
    };

    // Points at the completion, which the awaiting frame keeps alive: the awaiter
    // may be copied, and g++ 12 may destroy a temporary awaiter twice, so it must
    // be trivially destructible.
    template <typename R>
    struct CompletionAwaiter {
        Completion<R> *completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { completion->waiter = h; }
        R await_resume() const { return std::move(*completion->result); }
    };

    // Worker thread: posts the delivery to the application object, which
    // outlives every worker, so an awaiting coroutine is always resumed.
    template <typename R>
    static void deliver(const std::shared_ptr<Completion<R>> &completion) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion] {
                --s_undelivered;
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
    };

    static inline std::atomic<int> s_undelivered{0};

    std::shared_ptr<State> _state;
    SerialExecutor _executor;
};

} // namespace orvato
