#include "libmodbus/modbus_worker.h"

namespace orvato {

ModbusWorker::ModbusWorker() : _state(std::make_shared<State>()) { _thread = std::thread([this] { loop(); }); }

ModbusWorker::~ModbusWorker() {
    _state->closing.store(true);
    post([state = _state] { state->client.disconnect(); });
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

void ModbusWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void ModbusWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
}

QCoro::Task<void> ModbusWorker::close() {
    _state->closing.store(true);
    auto completion = std::make_shared<Completion<bool>>();
    post([state = _state, completion] {
        state->client.disconnect();
        completion->result.emplace(true);
        deliver(completion);
    });
    co_await CompletionAwaiter<bool>{completion.get()};
}

} // namespace orvato
