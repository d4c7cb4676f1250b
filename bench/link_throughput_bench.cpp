// Reads per second through WifiDataSource (worker thread, each result back
// on the event loop) against bare libmodbus calls on the same thread, both
// talking to the pymodbus board peer on loopback:
// - against a peer that answers after 2 ms, as a board on Wi-Fi does: the share
//   of bare libmodbus throughput the link keeps, one read at a time;
// - against a peer that answers at once: what the link adds per transaction.
// ORVATO_BENCH_ONE_CORE=1 keeps the program's own threads on one core (the
// peers still run free), to tell the cost of cross-core wake-ups apart.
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
#include <map>
#include <sched.h>
#include <thread>
#include <vector>

using namespace orvato;
using namespace orvato::testing;

namespace {

ModbusPeer *g_quickPeer = nullptr; // answers at once
ModbusPeer *g_radioPeer = nullptr; // answers after 2 ms

LinkSettings settingsFor(const ModbusPeer &peer) {
    LinkSettings s;
    s.wifiHost = QStringLiteral("127.0.0.1");
    s.wifiPort = peer.port();
    return s;
}

// A bare libmodbus context connected to the peer, or null.
modbus_t *connectBare(const ModbusPeer &peer) {
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", peer.port());
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) == -1) {
        modbus_free(ctx);
        return nullptr;
    }
    return ctx;
}

// Alternating blocks, bare libmodbus then the link, both connected to the
// peer all along: the speed of a shared machine (and of the peer) drifts over
// seconds, so only rates taken under the same conditions are compared.
struct Pairing {
    long bareReads = 0, linkReads = 0;
    std::chrono::duration<double> bareTime{}, linkTime{};
    double ratio() const { return bareReads > 0 && linkReads > 0 ? (linkReads / linkTime.count()) / (bareReads / bareTime.count()) : 0; }
    double bareMicros() const { return 1e6 * bareTime.count() / double(std::max(1L, bareReads)); }
    double linkMicros() const { return 1e6 * linkTime.count() / double(std::max(1L, linkReads)); }
};

// One block of bare libmodbus reads on the caller's thread: adds its reads and its time.
void bareBlock(modbus_t *ctx, int count, std::chrono::milliseconds block, long &reads, std::chrono::duration<double> &time) {
    uint16_t buffer[125];
    const auto t0 = std::chrono::steady_clock::now();
    auto now = t0;
    do {
        if (modbus_read_registers(ctx, 0, count, buffer) == count) ++reads;
        now = std::chrono::steady_clock::now();
    } while (now - t0 < block);
    time += now - t0;
}

QCoro::Task<void> alternate(modbus_t *ctx, WifiDataSource &source, int count, std::chrono::milliseconds block, int pairs, Pairing &out,
                            QEventLoop &loop) {
    using Clock = std::chrono::steady_clock;
    for (int pair = 0; pair < pairs; ++pair) {
        bareBlock(ctx, count, block, out.bareReads, out.bareTime);
        const auto t0 = Clock::now();
        auto now = t0;
        do {
            auto reading = source.readUint32List(0, count);
            const auto r = co_await std::move(reading);
            if (r.isSuccess()) ++out.linkReads;
            now = Clock::now();
        } while (now - t0 < block);
        out.linkTime += now - t0;
    }
    loop.quit();
}

Pairing pair(const ModbusPeer &peer, int count, std::chrono::milliseconds block, int pairs) {
    Pairing out;
    modbus_t *ctx = connectBare(peer);
    if (!ctx) return out;
    WifiDataSource source(settingsFor(peer));
    if (awaitFor(source.connect())->isSuccess()) {
        QEventLoop loop;
        auto driver = alternate(ctx, source, count, block, pairs, out, loop);
        if (!driver.isReady()) loop.exec();
    }
    awaitFor(source.disconnect());
    modbus_close(ctx);
    modbus_free(ctx);
    return out;
}

// The control: two bare libmodbus contexts alternating in the same blocks. Its
// spread is what the method itself cannot tell apart on this machine.
double bareAgainstBare(const ModbusPeer &peer, int count, std::chrono::milliseconds block, int pairs) {
    modbus_t *a = connectBare(peer);
    modbus_t *b = connectBare(peer);
    double ratio = 0;
    if (a && b) {
        long readsA = 0, readsB = 0;
        std::chrono::duration<double> timeA{}, timeB{};
        for (int pair = 0; pair < pairs; ++pair) {
            bareBlock(a, count, block, readsA, timeA);
            bareBlock(b, count, block, readsB, timeB);
        }
        if (readsA > 0 && readsB > 0) ratio = (readsB / timeB.count()) / (readsA / timeA.count());
    }
    for (modbus_t *ctx : {a, b})
        if (ctx) modbus_close(ctx), modbus_free(ctx);
    return ratio;
}

struct Figures {
    std::vector<double> controlRatios;         // bare against bare, 2 ms peer
    std::vector<double> radioRatios;           // against the 2 ms peer
    std::vector<Pairing> quickPairs;            // against the quick peer
};
std::map<int, Figures> g_figures;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each ratio sums 10 pairs of 200 ms blocks (about 90 reads each); the median of five is reported.
void BM_RadioBoardSingleCaller(benchmark::State &state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        auto &ratios = g_figures[count].radioRatios;
        auto &controls = g_figures[count].controlRatios;
        for (int i = 0; i < 5; ++i) {
            if (const double r = pair(*g_radioPeer, count, std::chrono::milliseconds(200), 10).ratio(); r > 0) ratios.push_back(r);
            if (const double r = bareAgainstBare(*g_radioPeer, count, std::chrono::milliseconds(200), 10); r > 0) controls.push_back(r);
        }
        state.counters["median_ratio"] = median(ratios);
    }
}
BENCHMARK(BM_RadioBoardSingleCaller)->Arg(2)->Arg(124)->Iterations(1)->Unit(benchmark::kSecond);

// Each pairing sums 50 pairs of 20 ms blocks; the median of five is reported.
void BM_QuickPeerCostPerTransaction(benchmark::State &state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        auto &pairs = g_figures[count].quickPairs;
        for (int i = 0; i < 5; ++i) pairs.push_back(pair(*g_quickPeer, count, std::chrono::milliseconds(20), 50));
        std::vector<double> added;
        for (const Pairing &p : pairs) added.push_back(p.linkMicros() - p.bareMicros());
        state.counters["added_us"] = median(added);
    }
}
BENCHMARK(BM_QuickPeerCostPerTransaction)->Arg(2)->Arg(124)->Iterations(1)->Unit(benchmark::kSecond);

// The hand-off alone: a job that touches no bus, awaited from the event loop.
QCoro::Task<void> driveEmpty(ModbusWorker &worker, benchmark::State &state, QEventLoop &loop) {
    for (auto _ : state) {
        auto job = worker.run([](ModbusClient &) { return 1; }, 0);
        benchmark::DoNotOptimize(co_await std::move(job));
    }
    loop.quit();
}

void BM_WorkerHandOff(benchmark::State &state) {
    ModbusWorker worker;
    QEventLoop loop;
    auto driver = driveEmpty(worker, state, loop);
    if (!driver.isReady()) loop.exec();
    auto closing = worker.close();
    awaitFor(std::move(closing));
}
BENCHMARK(BM_WorkerHandOff)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same with a 2 ms wait inside each job (the time a board on Wi-Fi takes),
// against the same wait on the caller's own thread: what the hand-off costs
// once every thread has gone to sleep in between.
QCoro::Task<void> driveWaiting(ModbusWorker &worker, benchmark::State &state, QEventLoop &loop) {
    for (auto _ : state) {
        auto job = worker.run(
            [](ModbusClient &) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return 1;
            },
            0);
        benchmark::DoNotOptimize(co_await std::move(job));
    }
    loop.quit();
}

void BM_WorkerHandOffAfter2msWait(benchmark::State &state) {
    ModbusWorker worker;
    QEventLoop loop;
    auto driver = driveWaiting(worker, state, loop);
    if (!driver.isReady()) loop.exec();
    auto closing = worker.close();
    awaitFor(std::move(closing));
}
BENCHMARK(BM_WorkerHandOffAfter2msWait)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_2msWaitOnTheCallersThread(benchmark::State &state) {
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
BENCHMARK(BM_2msWaitOnTheCallersThread)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const RegisterTable table = zeroTable(0, 130);
    ModbusPeer quick(ModbusPeer::Mode::tcp, table);
    ModbusPeer radio(ModbusPeer::Mode::tcp, table, QString(), 2);
    if (qEnvironmentVariableIsSet("ORVATO_BENCH_ONE_CORE")) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        sched_setaffinity(0, sizeof one, &one); // this thread; the workers made later inherit it, the peers run free
    }
    g_quickPeer = &quick;
    g_radioPeer = &radio;

    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nWifiDataSource against bare libmodbus, the pymodbus peer on loopback, one read at a time\n");
    for (const auto &[count, f] : g_figures) {
        if (!f.radioRatios.empty()) {
            std::vector<double> r = f.radioRatios;
            std::sort(r.begin(), r.end());
            std::printf("%3d registers, peer answering after 2 ms: %.1f %% of bare libmodbus throughput (median of %zu; lowest %.1f %%, highest %.1f %%)\n",
                        count, 100.0 * median(r), r.size(), 100.0 * r.front(), 100.0 * r.back());
            std::vector<double> c = f.controlRatios;
            std::sort(c.begin(), c.end());
            if (!c.empty())
                std::printf("%3d registers, control, bare libmodbus against itself in the same blocks: %.1f %% (lowest %.1f %%, highest %.1f %%)\n", count,
                            100.0 * median(c), 100.0 * c.front(), 100.0 * c.back());
        }
        if (!f.quickPairs.empty()) {
            std::vector<double> bare, link;
            for (const Pairing &p : f.quickPairs) bare.push_back(p.bareMicros()), link.push_back(p.linkMicros());
            std::printf("%3d registers, peer answering at once: bare %.1f us, link %.1f us per transaction, %.1f us added (medians of %zu)\n", count,
                        median(bare), median(link), median(link) - median(bare), bare.size());
        }
    }
    benchmark::Shutdown();
    return 0;
}
