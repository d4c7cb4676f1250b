// The archive list over real files, warm in the page cache: 200 one-hour and
// 200 one-minute sessions (4 Hz in three lists), the old way that parses every
// sample, opening one 24-hour session, and the memory the held list costs.
#include "model/session.h"
#include "repository/file_repository.h"
#include "repository/session_repository.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

using namespace orvato;

namespace {

constexpr qint64 kStart = 1'700'000'000'000;
constexpr qint64 kTicksPerHour = 4 * 3600;
constexpr int kSessions = 200;

// As the recorder stores them: single-precision readings widened to double;
// excitation a little late and now and then a reading short.
Session recorded(qint64 start, qint64 ticks, int index) {
    Session s = Session::withSamples(start, QStringLiteral("Orvato-%1").arg(4000 + index), ticks / 4, {});
    for (qint64 tick = 0; tick < ticks; ++tick) {
        const qint64 t = start + 250 * tick;
        s.appendSample(30, Sample{double(float(230.0 + 3.0 * std::sin(tick * 0.01) + (tick % 13) * 0.07)), t});
        s.appendSample(44, Sample{double(float(50.0 + 0.2 * std::sin(tick * 0.003))), t});
        s.appendSample(46, Sample{double(float(12.0 + (tick % 17) * 0.11)), t + 3 + tick % 11});
    }
    return s;
}

// A folder of sessions written once per run of the benchmark program.
struct Folder {
    QTemporaryDir dir;
    qint64 bytes = 0;
    Folder(int count, qint64 ticks) {
        for (int i = 0; i < count; ++i) {
            const Session s = recorded(kStart + qint64(i) * 86'400'000, ticks, i);
            const QByteArray json = s.toJson();
            bytes += json.size();
            if (FileRepository::writeAtomically(dir.filePath(s.uuid() + QStringLiteral(".json")), json).is_err()) std::abort();
        }
    }
    void use() const { qputenv("ORVATO_SESSIONS_DIR", dir.path().toUtf8()); }
};

const Folder &hours() {
    static const Folder f(kSessions, kTicksPerHour);
    return f;
}
const Folder &minutes() {
    static const Folder f(kSessions, 4 * 60);
    return f;
}
const Folder &day() {
    static const Folder f(1, 24 * kTicksPerHour);
    return f;
}

qint64 residentBytes() {
    std::ifstream statm("/proc/self/statm");
    qint64 size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}

// Heap bytes the held values point at (their strings and sample lists).
qint64 heldBytes(const QList<SessionSummary> &list) {
    qint64 n = list.capacity() * qint64(sizeof(SessionSummary));
    for (const SessionSummary &s : list) n += (s.path.capacity() + (s.boardName ? s.boardName->capacity() : 0)) * 2;
    return n;
}
qint64 heldBytes(const QList<Session> &list) {
    qint64 n = list.capacity() * qint64(sizeof(Session));
    for (const Session &s : list) {
        n += s.samples().capacity() * qint64(sizeof(std::pair<int, QList<Sample>>)) + (s.boardName() ? s.boardName()->capacity() : 0) * 2;
        for (const auto &entry : s.samples()) n += entry.second.capacity() * qint64(sizeof(Sample));
    }
    return n;
}

void BM_List(benchmark::State &state, const Folder &(*folder)()) {
    folder().use();
    (void)SessionRepository::listAllSortedNow(); // page cache warm
    for (auto _ : state) {
        const auto listed = SessionRepository::listAllSortedNow();
        if (!listed.is_ok() || listed.value().size() != kSessions) state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(listed);
    }
    state.counters["MB_on_disk"] = double(folder().bytes) / 1e6;
}
BENCHMARK_CAPTURE(BM_List, one_hour, &hours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_List, one_minute, &minutes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// What the archive did before: every sample of every file parsed.
void BM_LoadAllSorted(benchmark::State &state, const Folder &(*folder)()) {
    folder().use();
    (void)SessionRepository::loadAllSortedNow();
    for (auto _ : state) {
        const auto all = SessionRepository::loadAllSortedNow();
        if (!all.is_ok() || all.value().size() != kSessions) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK_CAPTURE(BM_LoadAllSorted, one_hour, &hours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Open24h(benchmark::State &state) {
    day().use();
    const QString path = FileRepository::filenames().value(0);
    (void)SessionRepository::loadFile(path);
    for (auto _ : state) {
        const auto s = SessionRepository::loadFile(path);
        if (!s.is_ok() || s.value().sampleCount() != 3 * 24 * kTicksPerHour) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(s);
    }
    state.counters["MB_file"] = double(day().bytes) / 1e6;
}
BENCHMARK(BM_Open24h)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Where opening 24 h goes: the file into the padded buffer, then the parse.
void BM_Open24hParts(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    day().use();
    const std::string path = QFile::encodeName(FileRepository::filenames().value(0)).toStdString();
    double readMs = 0, parseMs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        simdjson::padded_string padded;
        if (simdjson::padded_string::load(path).get(padded)) state.SkipWithError("read failed");
        const auto t1 = Clock::now();
        const Session s = Session::fromJson(padded.data(), padded.size(), padded.size() + Session::jsonPadding);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(s);
        readMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        parseMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["read_ms"] = readMs / double(state.iterations());
    state.counters["parse_ms"] = parseMs / double(state.iterations());
    state.SetLabel(simdjson::get_active_implementation()->name());
}
BENCHMARK(BM_Open24hParts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Resident growth while the result is held, after one call whose result is
// dropped (threads, caches and the allocator's first pools are then in place).
template <typename Load>
void heldMemory(benchmark::State &state, const Folder &(*folder)(), Load load) {
    folder().use();
    (void)load();
    for (auto _ : state) {
        const qint64 before = residentBytes();
        const auto held = load();
        const qint64 after = residentBytes();
        if (!held.is_ok() || held.value().size() != kSessions) state.SkipWithError("load failed");
        state.counters["rss_growth_KB"] = double(after - before) / 1024.0;
        state.counters["held_heap_KB"] = double(heldBytes(held.value())) / 1024.0;
    }
}
void BM_HeldList(benchmark::State &state, const Folder &(*folder)()) { heldMemory(state, folder, &SessionRepository::listAllSortedNow); }
void BM_HeldFullList(benchmark::State &state, const Folder &(*folder)()) { heldMemory(state, folder, &SessionRepository::loadAllSortedNow); }
BENCHMARK_CAPTURE(BM_HeldList, one_minute, &minutes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldList, one_hour, &hours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldFullList, one_minute, &minutes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_HeldFullList, one_hour, &hours)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The listing's own timing line would be printed once per iteration.
    QLoggingCategory::setFilterRules(QStringLiteral("orvato.session.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
