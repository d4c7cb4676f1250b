// One worker thread per open Modbus link. Its ModbusClient is only touched on
// that thread; jobs run one at a time in the order they were posted, so two
// transactions never overlap, and their results come back to the awaiting
// coroutine on the UI thread. The object itself is created, used and destroyed
// on the UI thread.
#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "libmodbus/modbus_client.h"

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
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([state = _state, promise, fn = std::move(fn), whenClosed = std::move(whenClosed)]() mutable {
            if (state->closing.load())
                promise->addResult(std::move(whenClosed));
            else
                promise->addResult(fn(state->client));
            promise->finish();
        });
        return awaitResult(future);
    }

    // Marks the link closing at once (queued jobs fail without touching the
    // bus), then closes and releases the client once the running job is done.
    // Closing twice closes once.
    QCoro::Task<void> close();
    bool isClosing() const { return _state->closing.load(); }

private:
    template <typename R>
    static QCoro::Task<R> awaitResult(QFuture<R> future) {
        co_return co_await future;
    }

    struct State {
        ModbusClient client;
        std::atomic<bool> closing{false};
    };
    void post(std::function<void()> job);
    void loop();

    std::shared_ptr<State> _state;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace orvato
