// One worker thread that runs posted jobs one at a time, in the order they were
// posted. Created and destroyed on the UI thread; the destructor runs the jobs
// still queued and joins the thread.
//
// linger: how long the thread watches for the next job after one is done before
// it goes to sleep. Where a caller posts its next job a few microseconds after
// the last answer, this saves a thread wake-up per job, which costs more than
// the job on a loopback link.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvato {

class SerialExecutor {
public:
    explicit SerialExecutor(std::chrono::microseconds linger = std::chrono::microseconds(0)) : _linger(linger), _thread([this] { loop(); }) {}
    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;
    ~SerialExecutor() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
            _queued.fetch_add(1, std::memory_order_release);
        }
        _wake.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            lingerForJob();
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_jobs.empty()) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
                _queued.fetch_sub(1, std::memory_order_relaxed);
            }
            job();
        }
    }

    void lingerForJob() const {
        if (_linger.count() == 0) return;
        const auto until = std::chrono::steady_clock::now() + _linger;
        while (_queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::atomic<int> _queued{0}; // _jobs.size(), readable without the lock
    bool _stopping = false;
    const std::chrono::microseconds _linger;
    std::thread _thread; // last: starts after the queue exists
};

} // namespace orvato
