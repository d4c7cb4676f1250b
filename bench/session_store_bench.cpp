// The session store under a long recording: UI-thread cost of one save at 1 h,
// 8 h and 24 h of 4 Hz samples in three lists, bytes written per recorded hour,
// the final rewrite at 24 h; loading 200 one-hour sessions; CSV of 24 h.
#include "model/session.h"
#include "repository/session_repository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>

using namespace orvato;
using Clock = std::chrono::steady_clock;

namespace {

// A fixed start in milliseconds instead of the current time, so that repeated runs build the same
// timestamps and samples and their figures can be compared.
constexpr qint64 kStart = 1'700'000'000'000;
// Ticks in one recorded hour: 4 a second for 3600 s is 14400, so the 24 h mark lies at tick
// 345600.
constexpr int kPerHour = 4 * 3600;

// Values depend on the tick alone. Ticks are 250 ms apart and the duration is cut to whole
// seconds: tick 7 is stamped kStart + 1750 and sets a duration of 1 s.
void appendTick(Session &s, qint64 tick) {
    const qint64 t = kStart + 250 * tick;
    // A noisy signal, as single-precision readings widened to double.
    s.appendSample(30, Sample{double(float(230.0 + 3.0 * std::sin(tick * 0.01) + (tick % 13) * 0.07)), t});
    s.appendSample(44, Sample{double(float(50.0 + 0.2 * std::sin(tick * 0.003))), t});
    s.appendSample(46, Sample{double(float(12.0 + (tick % 17) * 0.11)), t});
    s.setDurationSecs(tick / 4);
}

// Saves after each appended tick, as a live recording would, but averages only the last 1000 saves
// before each of the three marks.
void BM_RecordingSaves(benchmark::State &state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        qputenv("ORVATO_SESSIONS_DIR", dir.path().toUtf8());
        SessionRepository store;
        auto session = std::make_shared<Session>(Session::empty(kStart));
        double us[3] = {0, 0, 0};
        double worst[3] = {0, 0, 0};
        const qint64 marks[3] = {1LL * kPerHour, 8LL * kPerHour, 24LL * kPerHour};
        int mark = 0;
        for (qint64 tick = 0; tick < marks[2]; ++tick) {
            appendTick(*session, tick);
            // For the 1 h mark this holds from tick 13400 to 14399, which is exactly 1000 saves;
            // the 8 h window then opens at tick 114200.
            const bool measured = tick >= marks[mark] - 1000;
            const auto t0 = Clock::now();
            (void)store.save(session);
            const double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            if (measured) {
                // The division by 1000 is by the number of saves in the window, not a change of
                // unit, so the sum ends as a mean in microseconds.
                us[mark] += d / 1000.0;
                worst[mark] = std::max(worst[mark], d);
            }
            // The index stops at 2, which keeps marks[mark] within the array up to the last tick.
            if (tick == marks[mark] - 1 && mark < 2) ++mark;
        }
        // Drains the writes still queued from the recording, so that the time taken below covers
        // the final rewrite only.
        store.waitForWrites();
        const auto f0 = Clock::now();
        store.finish(session);
        store.waitForWrites();
        const double finalMs = std::chrono::duration<double, std::milli>(Clock::now() - f0).count();
        const double mbPerHour = double(store.bytesWritten()) / 1e6 / 24.0;
        state.counters["save_us_1h"] = us[0];
        state.counters["save_us_8h"] = us[1];
        state.counters["save_us_24h"] = us[2];
        state.counters["worst_save_us_24h"] = worst[2];
        state.counters["MB_written_per_hour"] = mbPerHour;
        state.counters["final_rewrite_ms"] = finalMs;
        std::printf("\nsave (UI thread), mean of 1000 saves: 1 h %.2f us | 8 h %.2f us | 24 h %.2f us (worst %.1f us); "
                    "written %.2f MB per recorded hour over 24 h; final rewrite at 24 h %.0f ms (writer thread); file %.1f MB\n",
                    us[0], us[1], us[2], worst[2], mbPerHour, finalMs, double(session->toJson().size()) / 1e6);
    }
}
// One iteration already makes 345600 saves.
BENCHMARK(BM_RecordingSaves)->Iterations(1)->Unit(benchmark::kSecond);

void BM_LoadAllSorted(benchmark::State &state) {
    QTemporaryDir dir;
    qputenv("ORVATO_SESSIONS_DIR", dir.path().toUtf8());
    {
        SessionRepository store;
        for (int i = 0; i < 200; ++i) {
            // Starts are one hour apart, so session 1 begins where the 14400 ticks of session 0
            // end and no two sessions share a start time.
            auto s = std::make_shared<Session>(Session::empty(kStart + qint64(i) * 3'600'000));
            for (qint64 tick = 0; tick < kPerHour; ++tick) appendTick(*s, tick);
            store.finish(s);
        }
        store.waitForWrites();
    }
    (void)SessionRepository::loadAllSortedNow(); // warm the page cache
    for (auto _ : state) {
        const auto all = SessionRepository::loadAllSortedNow();
        // A load that fails or finds fewer files would otherwise show up as a fast result.
        if (!all.is_ok() || all.value().size() != 200) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadAllSorted)->Unit(benchmark::kMillisecond)->Iterations(3);

Session session24h() {
    Session s = Session::empty(kStart);
    for (qint64 tick = 0; tick < 24LL * kPerHour; ++tick) appendTick(s, tick);
    return s;
}

void BM_ToCsv24h(benchmark::State &state) {
    // Built before the timed loop, so the cost of 345600 appends stays out of the figure.
    const Session s = session24h();
    for (auto _ : state) {
        const auto csv = s.toCsv();
        benchmark::DoNotOptimize(csv);
    }
}
BENCHMARK(BM_ToCsv24h)->Unit(benchmark::kMillisecond)->Iterations(3);

// The serialisation part of the final rewrite (the rest is the write and its fsync).
void BM_MapForm24h(benchmark::State &state) {
    const Session s = session24h();
    for (auto _ : state) {
        qint64 bytes = 0;
        // The sink only counts the bytes it is handed, which leaves disk time out of the
        // measurement.
        s.writeJson([&bytes](const char *, qsizetype n) {
            bytes += n;
            return true;
        });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_MapForm24h)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
