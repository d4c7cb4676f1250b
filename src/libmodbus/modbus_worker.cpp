#include "libmodbus/modbus_worker.h"

namespace orvato {

namespace {
// A caller that picks up quick answers posts its next request a few
// microseconds after the last one: the worker waits that long before sleeping.
constexpr std::chrono::microseconds quickCallerLinger{50};
} // namespace

ModbusWorker::ModbusWorker(std::chrono::microseconds quickAnswer)
    : _quickAnswer(quickAnswer), _state(std::make_shared<State>()), _executor(quickAnswer.count() == 0 ? std::chrono::microseconds(0) : quickCallerLinger) {}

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
        finish(completion);
    });
    co_await CompletionAwaiter<bool>{completion.get()};
}

} // namespace orvato
