// What recording one bus transaction costs the link's worker thread: two clock
// readings, one uncontended lock, a ring slot and the counters. The goal is
// under 1 µs; the figure to read is "time" per iteration.
#include "libmodbus/bus_traffic.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace orvato;

namespace {

void BM_RecordTransaction(benchmark::State &state) {
    BusTrafficLog log;
    int address = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        log.record(TrafficLink::usb, TrafficFunction::read, address, 2, TrafficOutcome::answered, 0, start);
        address = (address + 2) & 0xFFF;
    }
    benchmark::DoNotOptimize(log.counters());
}
BENCHMARK(BM_RecordTransaction);

// The same while the communications page takes a full ring four times a
// second: the worker now and then waits for the copy.
void BM_RecordTransactionWhileTheListRefreshes(benchmark::State &state) {
    BusTrafficLog log;
    for (int i = 0; i < BusTrafficLog::capacity; ++i)
        log.record(TrafficLink::usb, TrafficFunction::read, i, 2, TrafficOutcome::answered, 0, std::chrono::steady_clock::now());
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            benchmark::DoNotOptimize(log.since(0));
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    for (auto _ : state) log.record(TrafficLink::usb, TrafficFunction::read, 4, 2, TrafficOutcome::answered, 0, std::chrono::steady_clock::now());
    stop = true;
    reader.join();
}
BENCHMARK(BM_RecordTransactionWhileTheListRefreshes)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
