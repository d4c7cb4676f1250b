/*
 * Ends a link in two steps whose order matters: the closing flag goes up first, so jobs still
 * queued complete without touching the bus, then the disconnect is queued behind them on the
 * worker thread.
 */
#include "libmodbus/modbus_worker.h"

#include <QDeadlineTimer>

namespace orvato {

ModbusWorker::ModbusWorker() : _state(std::make_shared<State>()) {}

ModbusWorker::~ModbusWorker() {
    // The executor's destructor then runs this after the queued jobs and joins.
    _state->closing.store(true);
    _executor.post([state = _state] { state->client.disconnect(); });
}

QCoro::Task<void> ModbusWorker::close() {
    _state->closing.store(true);
    auto completion = std::make_shared<Completion<bool>>();
    // Counted before the post, so deliverPending cannot see zero while this close is still on its
    // way.
    ++s_undelivered;
    _executor.post([state = _state, completion] {
        state->client.disconnect();
        completion->result.emplace(true);
        deliver(completion);
    });
    co_await CompletionAwaiter<bool>{completion.get()};
}

void ModbusWorker::deliverPending(std::chrono::milliseconds most) {
    const QDeadlineTimer deadline(most);
    while (undelivered() > 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace orvato
