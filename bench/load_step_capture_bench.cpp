// The load-step capture's sample rate against the rate its link allows, on a
// real clock, for three links:
// - the pymodbus board peer on loopback answering at once,
// - the same peer answering each request after 25 ms, as a 9600-baud line does,
// - the simulated board (stand-in mode) in the program itself.
// For each: (a) back-to-back block reads, nothing else; (b) the capture alone;
// (c) the capture with a session's pollers of the same registers running (the
// live values at 250 ms, the alarms at 2 s), and the single reads they still sent;
// (c') the same with the alarms at 250 ms, the rate the window's alarm reader asks for.
// The figures take turns in rounds of a few seconds: --rounds=N (default 2) or
// ORVATO_CAPTURE_BENCH_ROUNDS for a longer run.
#include "bootstrapper.h"
#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "repository/data_source/simulated_data_source.h"
#include "repository/data_source/wifi_data_source.h"
#include "repository/load_step_capture.h"
#include "utils/clock.h"
#include "utils/link_settings.h"
#include "utils/service_registry.h"

#include "support/asset_folder.h"
#include "support/await.h"
#include "support/modbus_peer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace orvato;
using namespace orvato::testing;

namespace {

int g_rounds = 2; // each about 5.6 s a link

// Counts what reaches the link, whatever the link: the simulated board keeps no traffic log.
class CountingSource final : public BoardDataSource {
public:
    explicit CountingSource(std::shared_ptr<BoardDataSource> inner) : _inner(std::move(inner)) {}
    QCoro::Task<BoardResult<Unit>> connect() override { return _inner->connect(); }
    QCoro::Task<void> disconnect() override { return _inner->disconnect(); }
    QCoro::Task<BoardResult<QList<quint32>>> readUint32List(int address, int count) override {
        ++(count == 2 ? singles : blocks);
        return _inner->readUint32List(address, count);
    }
    QCoro::Task<BoardResult<Unit>> writeUint32(int address, quint32 value) override { return _inner->writeUint32(address, value); }
    QString linkText() const override { return _inner->linkText(); }

    long singles = 0, blocks = 0;

private:
    std::shared_ptr<BoardDataSource> _inner;
};

// The board the test configuration describes: 230 V, 50 Hz, 12.5 of excitation,
// the high sensing scale with the whole winding (so volts read as held).
RegisterTable steadyBoard() {
    RegisterTable table = zeroTable(0, 84);
    putLongWord(table, 2, 4242);
    putLongWord(table, 4, 0x43660000u);
    putLongWord(table, 6, 0x42480000u);
    putLongWord(table, 8, 0x41480000u);
    putLongWord(table, 16, 0x00001800u);
    return table;
}

enum class Link { quickPeer, slowPeer, simulated };
const char *linkName(Link link) {
    switch (link) {
    case Link::quickPeer: return "pymodbus peer, TCP, at once";
    case Link::slowPeer: return "pymodbus peer, TCP, 25 ms an answer";
    case Link::simulated: return "simulated board (stand-in)";
    }
    return "";
}

// Samples and the time they took, summed over the rounds.
struct Tally {
    long samples = 0;
    double seconds = 0;      // wall time of the blocks
    long intervals = 0;      // between samples of one block
    double stampedSeconds = 0; // from each block's first to its last sample's stamp
    double hz() const { return seconds > 0 ? double(samples) / seconds : 0; }
    double ownHz() const { return stampedSeconds > 0 ? double(intervals) / stampedSeconds : 0; }
};

// The capture beside a session's pollers.
struct Shared {
    Tally tally;
    long singles = 0;     // single reads the pollers sent
    long voltageEvents = 0; // what the voltage poller still reported
    double seconds = 0;
    double voltageEventsHz() const { return seconds > 0 ? double(voltageEvents) / seconds : 0; }
};

struct Figures {
    Tally link;       // (a)
    Tally capture;    // (b)
    Shared slowAlarms; // (c)
    Shared fastAlarms; // (c') the alarms polled every 250 ms
    int failedReads = 0;
};
std::map<Link, Figures> g_figures;

// A registry of real services on a real clock over the test configuration, its link made by make.
struct Board {
    AssetFolder folder;
    std::shared_ptr<RealClock> clock = std::make_shared<RealClock>();
    std::unique_ptr<ServiceRegistry> registry;
    std::shared_ptr<CountingSource> source;
    BoardRepository *repository = nullptr;

    bool open(const LinkSettings &links, std::function<std::shared_ptr<BoardDataSource>(ServiceRegistry &)> make) {
        auto made = setup(StartupOptions{folder.path(), false, {}, links,
                                         [this, make](DataSourceType) {
                                             source = std::make_shared<CountingSource>(make(*registry));
                                             return std::shared_ptr<BoardDataSource>(source);
                                         },
                                         nullptr, QString()},
                          clock);
        if (!made.is_ok()) {
            std::fprintf(stderr, "no registry: %s\n", qPrintable(made.errorMessage().value_or(QString())));
            return false;
        }
        registry = std::move(made.value());
        repository = &registry->get<BoardRepository>();
        const auto connected = awaitFor(repository->connect(DataSourceType::wifi));
        return connected && connected->isSuccess();
    }
    ~Board() {
        if (repository) awaitFor(repository->disconnect());
    }
};

// Runs the event loop for seconds of real time.
void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

QCoro::Task<void> backToBack(BoardRepository &repository, std::pair<int, int> block, BoardSerial board, double seconds, Tally &out, QEventLoop &loop) {
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
        auto reading = repository.readLongWordBlock(block.first, block.second, board);
        if ((co_await std::move(reading)).isSuccess()) ++out.samples;
    }
    out.seconds += double(timer.nsecsElapsed()) / 1e9;
    loop.quit();
}

// (a): the block read again and again for seconds, nothing else on the link.
void linkBlock(Board &b, std::pair<int, int> block, double seconds, Tally &out) {
    QEventLoop loop;
    auto driver = backToBack(*b.repository, block, *b.repository->checkedBoard(), seconds, out, loop);
    if (!driver.isReady()) loop.exec();
}

// (b), and the capture of (c): one capture for seconds.
void captureBlock(Board &b, double seconds, Tally &out, int &failedReads) {
    LoadStepCapture capture(*b.registry);
    QElapsedTimer timer;
    timer.start();
    if (const QString refused = capture.start(); !refused.isEmpty()) {
        std::fprintf(stderr, "capture refused: %s\n", qPrintable(refused));
        return;
    }
    runFor(seconds);
    capture.stop();
    out.seconds += double(timer.nsecsElapsed()) / 1e9;
    if (!capture.failure().isEmpty()) std::fprintf(stderr, "capture ended: %s\n", qPrintable(capture.failure()));
    failedReads += capture.failedReads();
    const auto &samples = capture.samples();
    out.samples += samples.size();
    if (samples.size() >= 2) {
        out.intervals += samples.size() - 1;
        out.stampedSeconds += double(samples.last().timeMs - samples.first().timeMs) / 1000.0;
    }
}

// (c): the dashboard's subscriptions, as a recorded session holds them, and a capture beside them.
void sharedBlock(Board &b, StreamRefreshRate alarmRate, double seconds, Shared &out, int &failedReads) {
    const BoardConfiguration &config = b.registry->get<BoardConfiguration>();
    QObject context;
    long voltageEvents = 0;
    std::vector<RegisterStream::Subscription> subscriptions;
    subscriptions.push_back(b.repository->getStream(config.voltageAverageRegisterAddress())->listen(&context, [&](const LongWordEvent &) { ++voltageEvents; }));
    for (const int address : {config.frequencyMeasuredRegisterAddress(), config.excitationRegisterAddress()})
        subscriptions.push_back(b.repository->getStream(address)->listen(&context, [](const LongWordEvent &) {}));
    // A stream keeps the rate it was made with: the alarms' is made anew for each rate.
    auto alarmStream = std::make_shared<RegisterStream>(*b.repository, *b.clock, config.alarmsRegisterAddress(), alarmRate);
    subscriptions.push_back(alarmStream->listen(&context, [](const LongWordEvent &) {}));
    runFor(0.3); // the pollers on their own first, so their periods are under way
    const long singlesBefore = b.source->singles;
    voltageEvents = 0;
    QElapsedTimer timer;
    timer.start();
    captureBlock(b, seconds, out.tally, failedReads);
    out.seconds += double(timer.nsecsElapsed()) / 1e9;
    out.voltageEvents += voltageEvents;
    out.singles += b.source->singles - singlesBefore;
    subscriptions.clear();
    alarmStream->retire();
}

void measure(Link link, benchmark::State &state) {
    std::unique_ptr<ModbusPeer> peer;
    if (link != Link::simulated) peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, steadyBoard(), QString(), link == Link::slowPeer ? 25 : 0);
    LinkSettings links;
    links.wifiHost = QStringLiteral("127.0.0.1");
    links.wifiPort = peer ? peer->port() : 1; // the simulated board opens no socket
    links.responseTimeoutMs = 5000;
    Board b;
    const bool opened = b.open(links, [link, links](ServiceRegistry &registry) -> std::shared_ptr<BoardDataSource> {
        if (link == Link::simulated) return std::make_shared<SimulatedDataSource>(registry, nullptr, SimulatedDataSource::Mode::standIn);
        return std::make_shared<WifiDataSource>(links);
    });
    if (!opened) {
        state.SkipWithError("no board");
        return;
    }
    Figures &f = g_figures[link];
    const auto block = LoadStepCapture(*b.registry).block();

    // Short blocks in turn, summed: a shared machine's speed drifts over
    // seconds, so only figures taken under the same conditions are compared.
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            linkBlock(b, block, 1.0, f.link);
            captureBlock(b, 1.0, f.capture, f.failedReads);
            // 2 s of capture: one period of the slow alarm poll falls inside.
            sharedBlock(b, StreamRefreshRate::slow, 2.0, f.slowAlarms, f.failedReads);
            sharedBlock(b, StreamRefreshRate::fast, 1.0, f.fastAlarms, f.failedReads);
        }
    }
    state.counters["link_hz"] = f.link.hz();
    state.counters["capture_hz"] = f.capture.hz();
    state.counters["shared_hz"] = f.slowAlarms.tally.hz();
    state.counters["singles"] = double(f.slowAlarms.singles);
}

void BM_QuickPeer(benchmark::State &state) { measure(Link::quickPeer, state); }
void BM_PeerAnswering25ms(benchmark::State &state) { measure(Link::slowPeer, state); }
void BM_SimulatedBoard(benchmark::State &state) { measure(Link::simulated, state); }
BENCHMARK(BM_QuickPeer)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PeerAnswering25ms)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SimulatedBoard)->Iterations(1)->Unit(benchmark::kSecond);

const char *verdict(bool met) { return met ? "met" : "MISSED"; }

} // namespace

int main(int argc, char **argv) {
    if (const QByteArray s = qgetenv("ORVATO_CAPTURE_BENCH_ROUNDS"); !s.isEmpty()) g_rounds = s.toInt();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) g_rounds = std::atoi(argv[i] + 9);
    g_rounds = std::max(g_rounds, 1);
    QTemporaryDir sessions;
    if (!qEnvironmentVariableIsSet("ORVATO_SESSIONS_DIR")) qputenv("ORVATO_SESSIONS_DIR", sessions.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nLoad-step capture, %d rounds of 1 s of (a), 1 s of (b), 2 s of (c), 1 s of (c') a link: (a) back-to-back block reads, nothing else; (b) the capture alone;\n"
                "(c) the capture beside a session's pollers (voltage, frequency, excitation every 250 ms, alarms every 2 s);\n"
                "(c') the same with the alarms every 250 ms, as the window's alarm reader asks. Samples per second, by wall time\n"
                "(by the samples' own stamps); singles: the single reads the pollers still sent; volt/s: the voltage poller's reports.\n",
                g_rounds);
    std::printf("%-36s %10s %18s %7s %18s %7s %7s %6s %18s %7s %7s\n", "link", "(a)", "(b)", "(b)/(a)", "(c)", "(c)/(a)", "singles", "volt/s", "(c')",
                "(c')/(a)", "singles");
    for (const auto &[link, f] : g_figures) {
        const auto share = [&](const Tally &t) { return f.link.hz() > 0 ? t.hz() / f.link.hz() : 0; };
        const Tally &c = f.slowAlarms.tally, &c2 = f.fastAlarms.tally;
        std::printf("%-36s %10.1f %9.1f (%6.1f) %6.1f%% %9.1f (%6.1f) %6.1f%% %7ld %6.2f %9.1f (%6.1f) %6.1f%% %7ld\n", linkName(link), f.link.hz(),
                    f.capture.hz(), f.capture.ownHz(), 100 * share(f.capture), c.hz(), c.ownHz(), 100 * share(c), f.slowAlarms.singles,
                    f.slowAlarms.voltageEventsHz(), c2.hz(), c2.ownHz(), 100 * share(c2), f.fastAlarms.singles);
        if (link != Link::simulated)
            std::printf("    goals: (b) >= 90 %% of (a): %s; (c) >= 90 %% of (a): %s (c': %s); never below 10 samples/s: %s\n", verdict(share(f.capture) >= 0.9),
                        verdict(share(c) >= 0.9), verdict(share(c2) >= 0.9), verdict(std::min({f.capture.hz(), c.hz(), c2.hz()}) >= 10));
        if (f.failedReads) std::printf("    %d reads failed\n", f.failedReads);
    }
    benchmark::Shutdown();
    return 0;
}
