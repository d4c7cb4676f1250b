// Reads per second against the pymodbus board peer on loopback: through
// WifiDataSource (worker thread, results back on the event loop) and through
// bare libmodbus calls on the same thread, in one run, and their ratio.
#include "libmodbus/modbus_worker.h"
#include "repository/data_source/wifi_data_source.h"

#include "support/await.h"
#include "support/modbus_peer.h"

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <string>

using namespace orvato;
using namespace orvato::testing;

namespace {

ModbusPeer *g_peer = nullptr;

LinkSettings peerSettings() {
    LinkSettings s;
    s.wifiHost = QStringLiteral("127.0.0.1");
    s.wifiPort = g_peer->port();
    return s;
}

// A bare libmodbus context connected to the peer, or null.
modbus_t *connectBare() {
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", g_peer->port());
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) == -1) {
        modbus_free(ctx);
        return nullptr;
    }
    return ctx;
}

void BM_BareLibmodbus(benchmark::State &state) {
    const int count = int(state.range(0));
    modbus_t *ctx = connectBare();
    if (!ctx) {
        state.SkipWithError("cannot connect to the peer");
        return;
    }
    uint16_t buffer[125];
    for (auto _ : state) {
        if (modbus_read_registers(ctx, 0, count, buffer) != count) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
    modbus_close(ctx);
    modbus_free(ctx);
}

// The reads run inside one coroutine on one event loop, as the program's own
// callers do; window is how many reads are outstanding at once.
QCoro::Task<void> drive(benchmark::State &state, WifiDataSource &source, int count, int window, QEventLoop &loop) {
    std::deque<QCoro::Task<BoardResult<QList<quint32>>>> inFlight;
    for (int i = 0; i < window; ++i) inFlight.push_back(source.readUint32List(0, count));
    for (auto _ : state) {
        auto next = std::move(inFlight.front());
        inFlight.pop_front();
        const auto r = co_await std::move(next);
        if (r.isError()) state.SkipWithError("read failed");
        inFlight.push_back(source.readUint32List(0, count));
    }
    while (!inFlight.empty()) {
        auto next = std::move(inFlight.front());
        inFlight.pop_front();
        co_await std::move(next);
    }
    loop.quit();
}

void runWifi(benchmark::State &state, int window) {
    WifiDataSource source(peerSettings());
    if (!awaitFor(source.connect())->isSuccess()) {
        state.SkipWithError("cannot connect to the peer");
        return;
    }
    QEventLoop loop;
    auto driver = drive(state, source, int(state.range(0)), window, loop);
    if (!driver.isReady()) loop.exec();
    state.SetItemsProcessed(state.iterations());
    awaitFor(source.disconnect());
}

// One read at a time: each waits for the previous answer, as a single caller would.
void BM_WifiDataSource(benchmark::State &state) { runWifi(state, 1); }

// Several reads outstanding, as the pollers of several registers issue them.
void BM_WifiDataSourcePipelined(benchmark::State &state) { runWifi(state, 8); }

// The peer shares the two cores with us, so single runs vary by ±10 %: the
// ratios are taken from the medians of five repetitions.
BENCHMARK(BM_BareLibmodbus)->Arg(2)->Arg(124)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WifiDataSource)->Arg(2)->Arg(124)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WifiDataSourcePipelined)->Arg(2)->Arg(124)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The single caller measured in alternating blocks of 20 ms, bare libmodbus
// then the link, both connected to the peer all along: the speed of a shared
// machine (and of the peer) drifts over seconds, so only rates taken under the
// same conditions are compared. Each ratio sums 50 pairs of blocks; the median
// of seven such ratios is reported.
QCoro::Task<void> alternate(modbus_t *ctx, WifiDataSource &source, int count, double &ratio, QEventLoop &loop) {
    using Clock = std::chrono::steady_clock;
    constexpr auto block = std::chrono::milliseconds(20);
    long bareReads = 0, linkReads = 0;
    std::chrono::duration<double> bareTime{}, linkTime{};
    uint16_t buffer[125];
    for (int pair = 0; pair < 50; ++pair) {
        auto t0 = Clock::now();
        auto now = t0;
        do {
            if (modbus_read_registers(ctx, 0, count, buffer) == count) ++bareReads;
            now = Clock::now();
        } while (now - t0 < block);
        bareTime += now - t0;
        t0 = now;
        do {
            auto reading = source.readUint32List(0, count);
            const auto r = co_await std::move(reading);
            if (r.isSuccess()) ++linkReads;
            now = Clock::now();
        } while (now - t0 < block);
        linkTime += now - t0;
    }
    ratio = bareReads > 0 ? (linkReads / linkTime.count()) / (bareReads / bareTime.count()) : 0;
    loop.quit();
}

double pairedRatio(int count) {
    modbus_t *ctx = connectBare();
    if (!ctx) return 0;
    WifiDataSource source(peerSettings());
    double ratio = 0;
    if (awaitFor(source.connect())->isSuccess()) {
        QEventLoop loop;
        auto driver = alternate(ctx, source, count, ratio, loop);
        if (!driver.isReady()) loop.exec();
    }
    awaitFor(source.disconnect());
    modbus_close(ctx);
    modbus_free(ctx);
    return ratio;
}

std::map<int, std::vector<double>> g_pairedRatios;

// The hand-off alone: a job that touches no bus, awaited from the event loop.
// What a single caller pays per transaction on top of the bus itself, going
// back to the event loop at once (0) or watching for the answer first (250 µs).
QCoro::Task<void> driveEmpty(ModbusWorker &worker, benchmark::State &state, QEventLoop &loop) {
    for (auto _ : state) {
        auto job = worker.run([](ModbusClient &) { return 1; }, 0);
        benchmark::DoNotOptimize(co_await std::move(job));
    }
    loop.quit();
}

void BM_WorkerHandOff(benchmark::State &state) {
    ModbusWorker worker{std::chrono::microseconds(state.range(0))};
    QEventLoop loop;
    auto driver = driveEmpty(worker, state, loop);
    if (!driver.isReady()) loop.exec();
    auto closing = worker.close();
    awaitFor(std::move(closing));
}
BENCHMARK(BM_WorkerHandOff)->Arg(0)->Arg(250)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PairedSingleCaller(benchmark::State &state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        std::vector<double> ratios;
        for (int i = 0; i < 7; ++i)
            if (const double ratio = pairedRatio(count); ratio > 0) ratios.push_back(ratio);
        std::sort(ratios.begin(), ratios.end());
        g_pairedRatios[count] = ratios;
        if (!ratios.empty()) state.counters["median_ratio"] = ratios[ratios.size() / 2];
    }
}
BENCHMARK(BM_PairedSingleCaller)->Arg(2)->Arg(124)->Iterations(1)->Unit(benchmark::kSecond);

class RateCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) rates[run.run_name.str()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterTable table = zeroTable(0, 130);
    ModbusPeer peer(ModbusPeer::Mode::tcp, table);
    g_peer = &peer;

    RateCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nreads per second against the pymodbus peer on loopback (medians of five runs)\n");
    for (const char *count : {"2", "124"}) {
        const auto rate = [&](const char *name) { return reporter.rates[std::string(name) + "/" + count + "/min_time:1.000/repeats:5/real_time"]; };
        const double bare = rate("BM_BareLibmodbus");
        const double one = rate("BM_WifiDataSource");
        const double piped = rate("BM_WifiDataSourcePipelined");
        if (bare <= 0) continue;
        std::printf("%3s registers: bare libmodbus %7.0f/s | WifiDataSource one at a time %7.0f/s (%.1f %%) | 8 outstanding %7.0f/s (%.1f %%)\n",
                    count, bare, one, 100.0 * one / bare, piped, 100.0 * piped / bare);
    }
    for (const auto &[count, ratios] : g_pairedRatios) {
        if (ratios.empty()) continue;
        std::printf("%3d registers, one at a time, alternating with bare libmodbus every 20 ms: median %.1f %% of bare libmodbus (lowest %.1f %%, highest %.1f %%)\n", count,
                    100.0 * ratios[ratios.size() / 2], 100.0 * ratios.front(), 100.0 * ratios.back());
    }
    benchmark::Shutdown();
    return 0;
}
