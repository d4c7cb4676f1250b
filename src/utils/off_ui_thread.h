// Work that would hold the UI thread too long (reading every session file,
// writing an export) runs on a pool thread; the awaiting coroutine resumes on
// the UI thread with its result.
#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <type_traits>

namespace orvato {

namespace detail {
template <typename R>
QCoro::Task<R> awaitFuture(QFuture<R> future) {
    co_return co_await future;
}
} // namespace detail

// fn must touch nothing that the UI thread changes meanwhile.
template <typename F, typename R = std::invoke_result_t<F>>
QCoro::Task<R> offUiThread(F fn) {
    // Not a coroutine itself: g++ 12 mishandles class-type parameters of
    // coroutines given temporaries.
    QFuture<R> future = QtConcurrent::run(std::move(fn));
    return detail::awaitFuture(future);
}

} // namespace orvato
