// A technician's dump and `load --dry-run` with orvato-cli over Wi-Fi, the
// shipped register map, against the pymodbus board peer on 127.0.0.1 that
// answers every read after 25 ms:
// - a board that serves reads of several registers: each run of consecutive
//   registers in one request;
// - a board that refuses them: one register at a time, as every dump read
//   before runs were read together.
// Wall time of the whole command, start-up included, as the technician waits for it.
#include "support/modbus_peer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace orvato::testing;

namespace {

constexpr int kAnswerDelayMs = 25;

struct Board {
    const char *name;
    ModbusPeer *peer = nullptr;
};
std::vector<Board> g_boards; // by the benchmarks' argument
QTemporaryDir *g_dir = nullptr;
std::map<std::string, std::vector<double>> g_seconds; // "command, board" -> one figure per run

QString dumpFile() { return g_dir->filePath(QStringLiteral("settings.dat")); }

// Runs orvato-cli against peer; false with the reason in error when it failed.
bool runCli(const ModbusPeer &peer, const QStringList &command, QString &error) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVATO_WIFI_HOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("ORVATO_SESSIONS_DIR"), g_dir->path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVATO_CLI_PATH), QStringList{QStringLiteral("--link"), QStringLiteral("wifi"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                                        QStringLiteral("--port"), QString::number(peer.port())} +
                                                command);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QString::fromUtf8(p.readAllStandardError()).trimmed().split(QLatin1Char('\n')).last();
        return false;
    }
    return true;
}

void timeCommand(benchmark::State &state, const char *what, const QStringList &command) {
    const Board &board = g_boards[size_t(state.range(0))];
    state.SetLabel(board.name);
    for (auto _ : state) {
        QString error;
        const auto t0 = std::chrono::steady_clock::now();
        if (!runCli(*board.peer, command, error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        g_seconds[std::string(what) + ", " + board.name].push_back(took.count());
    }
}

void BM_Dump(benchmark::State &state) { timeCommand(state, "dump", {QStringLiteral("dump"), dumpFile()}); }
// The board holds what the file says: the compare alone, no confirmation, nothing written.
void BM_LoadDryRun(benchmark::State &state) { timeCommand(state, "load --dry-run", {QStringLiteral("load"), dumpFile(), QStringLiteral("--dry-run")}); }

// A run one register at a time takes about 15 s: once is enough there.
BENCHMARK(BM_Dump)->Arg(0)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dump)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDryRun)->Arg(0)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDryRun)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    // Every register of the shipped map, from 0 to 807, all zero.
    const RegisterTable table = zeroTable(0, 808);
    ModbusPeer serving(ModbusPeer::Mode::tcp, table, QString(), kAnswerDelayMs);
    ModbusPeer refusing(ModbusPeer::Mode::tcp, table, QString(), kAnswerDelayMs, {}, 2);
    g_boards = {{"serving blocks", &serving}, {"refusing blocks", &refusing}};
    // The file the loads compare with, made before anything is timed.
    QString error;
    if (!runCli(serving, {QStringLiteral("dump"), dumpFile()}, error)) {
        std::fprintf(stderr, "dump_load_bench: the first dump failed: %s\n", qPrintable(error));
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();

    std::printf("\norvato-cli over Wi-Fi, shipped register map, peer answering every read after %d ms (wall time, start-up included)\n", kAnswerDelayMs);
    for (const auto &[what, seconds] : g_seconds) {
        double sum = 0;
        for (double s : seconds) sum += s;
        std::printf("%-40s %6.2f s (mean of %zu)\n", what.c_str(), sum / double(seconds.size()), seconds.size());
    }
    benchmark::Shutdown();
    return 0;
}
