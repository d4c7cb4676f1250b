// The load-step capture's sample rate against the rate its link allows, on a
// real clock, for three links:
// - the pymodbus board peer on loopback answering at once,
// - the same peer answering each request after 25 ms, as a 9600-baud line does,
// - the simulated board (stand-in mode) in the program itself.
// For each: (a) back-to-back block reads, nothing else; (b) the capture alone;
// (c) the capture with a session's pollers of the same registers running (the
// live values at 250 ms, the alarms at 2 s), and the single reads they still sent;
// (c') the same with the alarms at 250 ms, the rate the window's alarm reader asks for.
// Seconds per figure: --seconds=N (default 3) or ORVATO_CAPTURE_BENCH_SECONDS.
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
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace orvato;
using namespace orvato::testing;

namespace {

double g_seconds = 3;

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

// The capture beside a session's pollers.
struct Shared {
    double hz = 0;              // samples / time
    double ownHz = 0;           // sampleRateHz()
    long singles = 0;           // single reads the pollers sent
    double voltageEventsHz = 0; // what the voltage poller still reported
};

struct Figures {
    double linkHz = 0;          // (a)
    double captureHz = 0;       // (b) samples / time
    double captureOwnHz = 0;    // (b) sampleRateHz()
    Shared slowAlarms;          // (c)
    Shared fastAlarms;          // (c) with the alarms polled every 250 ms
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

QCoro::Task<void> backToBack(BoardRepository &repository, std::pair<int, int> block, BoardSerial board, double seconds, long &reads, double &elapsed,
                             QEventLoop &loop) {
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
        auto reading = repository.readLongWordBlock(block.first, block.second, board);
        if ((co_await std::move(reading)).isSuccess()) ++reads;
    }
    elapsed = double(timer.nsecsElapsed()) / 1e9;
    loop.quit();
}

// (a): the block read again and again, nothing else on the link.
double linkRate(Board &b, std::pair<int, int> block) {
    long reads = 0;
    double elapsed = 0;
    QEventLoop loop;
    auto driver = backToBack(*b.repository, block, *b.repository->checkedBoard(), g_seconds, reads, elapsed, loop);
    if (!driver.isReady()) loop.exec();
    return elapsed > 0 ? double(reads) / elapsed : 0;
}

// (b) and (c): the capture for g_seconds; its samples per second by wall time and by its own stamps.
std::pair<double, double> captureRate(Board &b, int &failedReads) {
    LoadStepCapture capture(*b.registry);
    QElapsedTimer timer;
    timer.start();
    if (const QString refused = capture.start(); !refused.isEmpty()) {
        std::fprintf(stderr, "capture refused: %s\n", qPrintable(refused));
        return {0, 0};
    }
    runFor(g_seconds);
    capture.stop();
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    if (!capture.failure().isEmpty()) std::fprintf(stderr, "capture ended: %s\n", qPrintable(capture.failure()));
    failedReads += capture.failedReads();
    return {double(capture.samples().size()) / elapsed, capture.sampleRateHz()};
}

// (c): the dashboard's subscriptions, as a recorded session holds them, and the capture beside them.
Shared withPollers(Board &b, StreamRefreshRate alarmRate, int &failedReads) {
    const BoardConfiguration &config = b.registry->get<BoardConfiguration>();
    QObject context;
    long voltageEvents = 0;
    std::vector<RegisterStream::Subscription> subscriptions;
    subscriptions.push_back(b.repository->getStream(config.voltageAverageRegisterAddress())->listen(&context, [&](const LongWordEvent &) { ++voltageEvents; }));
    for (const int address : {config.frequencyMeasuredRegisterAddress(), config.excitationRegisterAddress()})
        subscriptions.push_back(b.repository->getStream(address)->listen(&context, [](const LongWordEvent &) {}));
    // A stream keeps the rate it was made with: the alarms' is made anew for each rate.
    const int alarms = config.alarmsRegisterAddress();
    auto alarmStream = std::make_shared<RegisterStream>(*b.repository, *b.clock, alarms, alarmRate);
    subscriptions.push_back(alarmStream->listen(&context, [](const LongWordEvent &) {}));
    runFor(0.6); // the pollers on their own first, so their periods are under way
    const long singlesBefore = b.source->singles;
    voltageEvents = 0;
    QElapsedTimer timer;
    timer.start();
    Shared out;
    std::tie(out.hz, out.ownHz) = captureRate(b, failedReads);
    out.voltageEventsHz = double(voltageEvents) / (double(timer.nsecsElapsed()) / 1e9);
    out.singles = b.source->singles - singlesBefore;
    subscriptions.clear();
    alarmStream->retire();
    return out;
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
    const BoardConfiguration &config = b.registry->get<BoardConfiguration>();
    const auto block = LoadStepCapture(*b.registry).block();

    for (auto _ : state) {
        f.linkHz = linkRate(b, block);
        std::tie(f.captureHz, f.captureOwnHz) = captureRate(b, f.failedReads);
        f.slowAlarms = withPollers(b, StreamRefreshRate::slow, f.failedReads);
        f.fastAlarms = withPollers(b, StreamRefreshRate::fast, f.failedReads);
    }
    state.counters["link_hz"] = f.linkHz;
    state.counters["capture_hz"] = f.captureHz;
    state.counters["shared_hz"] = f.slowAlarms.hz;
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
    if (const QByteArray s = qgetenv("ORVATO_CAPTURE_BENCH_SECONDS"); !s.isEmpty()) g_seconds = s.toDouble();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) g_seconds = std::atof(argv[i] + 10);
    if (g_seconds <= 0) g_seconds = 3;
    QTemporaryDir sessions;
    if (!qEnvironmentVariableIsSet("ORVATO_SESSIONS_DIR")) qputenv("ORVATO_SESSIONS_DIR", sessions.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nLoad-step capture, %.0f s a figure: (a) back-to-back block reads, nothing else; (b) the capture alone;\n"
                "(c) the capture beside a session's pollers (voltage, frequency, excitation every 250 ms, alarms every 2 s);\n"
                "(c') the same with the alarms every 250 ms, as the window's alarm reader asks. Samples per second, by wall time\n"
                "(by the samples' own stamps); singles: the single reads the pollers still sent; volt/s: the voltage poller's reports.\n",
                g_seconds);
    std::printf("%-36s %10s %18s %7s %18s %7s %7s %6s %18s %7s %7s\n", "link", "(a)", "(b)", "(b)/(a)", "(c)", "(c)/(a)", "singles", "volt/s", "(c')",
                "(c')/(a)", "singles");
    for (const auto &[link, f] : g_figures) {
        const auto share = [&](double hz) { return f.linkHz > 0 ? hz / f.linkHz : 0; };
        std::printf("%-36s %10.1f %9.1f (%6.1f) %6.1f%% %9.1f (%6.1f) %6.1f%% %7ld %6.2f %9.1f (%6.1f) %6.1f%% %7ld\n", linkName(link), f.linkHz, f.captureHz,
                    f.captureOwnHz, 100 * share(f.captureHz), f.slowAlarms.hz, f.slowAlarms.ownHz, 100 * share(f.slowAlarms.hz), f.slowAlarms.singles,
                    f.slowAlarms.voltageEventsHz, f.fastAlarms.hz, f.fastAlarms.ownHz, 100 * share(f.fastAlarms.hz), f.fastAlarms.singles);
        if (link != Link::simulated) {
            const double b = share(f.captureHz), c = share(f.slowAlarms.hz), c2 = share(f.fastAlarms.hz);
            std::printf("    goals: (b) >= 90 %% of (a): %s; (c) >= 90 %% of (a): %s (c': %s); never below 10 samples/s: %s\n", verdict(b >= 0.9),
                        verdict(c >= 0.9), verdict(c2 >= 0.9), verdict(std::min({f.captureHz, f.slowAlarms.hz, f.fastAlarms.hz}) >= 10));
        }
        if (f.failedReads) std::printf("    %d reads failed\n", f.failedReads);
    }
    benchmark::Shutdown();
    return 0;
}
