#include "libmodbus/modbus_worker.h"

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
    _executor.post([state = _state, completion] {
        state->client.disconnect();
        completion->result.emplace(true);
        deliver(completion);
    });
    co_await CompletionAwaiter<bool>{completion.get()};
}

} // namespace orvato
