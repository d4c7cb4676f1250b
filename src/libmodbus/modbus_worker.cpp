#include "libmodbus/modbus_worker.h"

namespace orvato {

ModbusWorker::ModbusWorker(std::chrono::microseconds quickAnswer) : _quickAnswer(quickAnswer), _state(std::make_shared<State>()) {}

ModbusWorker::~ModbusWorker() {
    // The executor's destructor then runs this after the queued jobs and joins.
    _state->closing.store(true);
    post([state = _state] { state->client.disconnect(); });
}

QCoro::Task<void> ModbusWorker::close() {
    _state->closing.store(true);
    auto completion = std::make_shared<Completion<bool>>();
    post([state = _state, completion] {
        state->client.disconnect();
        completion->result.emplace(true);
        completion->ready.store(true, std::memory_order_release);
        deliver(completion);
    });
    co_await CompletionAwaiter<bool>{completion.get()};
}

} // namespace orvato
