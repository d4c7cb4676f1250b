// A technician's dump and `load --dry-run` with orvato-cli over Wi-Fi, the
// shipped register map, against the pymodbus board peer on 127.0.0.1 that
// answers every read after 25 ms:
// - a board that serves reads of several registers: each run of consecutive
//   registers in one request;
// - a board that refuses them: one register at a time, as every dump read
//   before runs were read together.
// Wall time of the whole command, start-up included, as the technician waits for it.
// A run counts only when it did its work: the dump file has one row, reading 0
// as the peer holds, for each register of the shipped map below 400 (the
// settings; the serial number's 0 included), and the dry run finds nothing to change.
#include "support/modbus_peer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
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

QStringList g_expectedRows; // the dump's rows as the shipped map says they must read

QString dumpFile() { return g_dir->filePath(QStringLiteral("settings.dat")); }

// The rows a dump of a board holding only zeros must have, from the shipped map itself.
QStringList expectedRows() {
    QFile f(QStringLiteral(ORVATO_SHIPPED_MAP));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList rows;
    for (const auto &entry : QJsonDocument::fromJson(f.readAll()).array()) {
        const QJsonObject reg = entry.toObject();
        const int address = reg.value(QStringLiteral("relative_address")).toInt();
        if (address > 0 && address < 400)
            rows << QStringLiteral("%1 00000000 %2").arg(address, 2, 10, QLatin1Char('0')).arg(reg.value(QStringLiteral("description")).toString());
    }
    return rows;
}

// The dump file's rows (its lines after the % header), or why they are not the expected ones.
QString dumpRowsFault() {
    QFile f(dumpFile());
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("no dump file");
    QStringList rows;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('%'))) rows << line;
    if (rows == g_expectedRows) return QString();
    for (qsizetype i = 0; i < std::min(rows.size(), g_expectedRows.size()); ++i)
        if (rows[i] != g_expectedRows[i]) return QStringLiteral("row %1 reads \"%2\", not \"%3\"").arg(i + 1).arg(rows[i], g_expectedRows[i]);
    return QStringLiteral("%1 rows, not %2").arg(rows.size()).arg(g_expectedRows.size());
}

// What each command must leave: the dump its file, the dry run no line at all.
QString outcomeFault(const QStringList &command, const QByteArray &out) {
    if (command.first() == QLatin1String("dump")) return dumpRowsFault();
    if (!out.trimmed().isEmpty()) return QStringLiteral("the dry run found changes: ") + QString::fromUtf8(out.left(200));
    return QString();
}

// Runs orvato-cli against peer; false with the reason in error when it failed
// or left something else than its work done.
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
    error = outcomeFault(command, p.readAllStandardOutput());
    return error.isEmpty();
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
    g_expectedRows = expectedRows();
    if (g_expectedRows.isEmpty()) {
        std::fprintf(stderr, "dump_load_bench: no registers in %s\n", ORVATO_SHIPPED_MAP);
        return 1;
    }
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
