// The load-step page's analysis while a capture runs, at 200 readings a second
// (the simulated board's pace) with a load step every 20 s, after 1, 10 and 30
// minutes of capture: the whole capture analysed again (what every refresh of
// the page cost before), and the live analysis's update that takes in the last
// 500 ms (one refresh), having followed the capture refresh by refresh.
#include "model/load_step.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace orvato;

namespace {

constexpr qint64 kPeriodMs = 5;
constexpr qint64 kRefreshMs = 500;
const PerformanceClass kG2{.name = QStringLiteral("G2"),
                           .voltage = {.tolerancePercent = 2.5, .acceptanceDeviationPercent = -20, .rejectionDeviationPercent = 25, .recoverySeconds = 6},
                           .frequency = {.tolerancePercent = 1.5, .acceptanceDeviationPercent = -10, .rejectionDeviationPercent = 12, .recoverySeconds = 5}};

// Dips and rises in turn, every 20 s from 5 s on, each back within a few seconds.
QList<LoadStepSample> captureOf(qint64 minutes) {
    QList<LoadStepSample> out;
    for (qint64 ms = 0; ms <= minutes * 60'000; ms += kPeriodMs) {
        const double t = double(ms) / 1000.0;
        const double since = std::fmod(t - 5, 20.0);
        const double sign = int((t - 5) / 20) % 2 ? 1 : -1;
        const double d = t < 5 ? 0 : sign * 0.12 * std::exp(-since / 0.5) * std::min(1.0, since / 0.1);
        out.append({.timeMs = ms, .voltage = 230 * (1 + d), .frequency = 50 * (1 + d / 4)});
    }
    return out;
}

void WholeCapture(benchmark::State &state) {
    const QList<LoadStepSample> samples = captureOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(analyzeLoadSteps(samples, 230, 50, kG2));
    state.counters["readings"] = double(samples.size());
}

void LiveUpdate(benchmark::State &state) {
    const QList<LoadStepSample> all = captureOf(state.range(0));
    const qsizetype perRefresh = kRefreshMs / kPeriodMs;
    const qsizetype before = all.size() - perRefresh;
    LiveLoadStepAnalysis followed(230, 50, kG2);
    for (qsizetype n = perRefresh; n < before; n += perRefresh) (void)followed.update(all.first(n));
    const QList<LoadStepSample> head = all.first(before);
    (void)followed.update(head);
    qsizetype steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LiveLoadStepAnalysis live = followed; // the same state each time
        state.ResumeTiming();
        const auto a = live.update(all);
        steps = a.value().steps.size();
    }
    state.counters["readings"] = double(all.size());
    state.counters["readAgain"] = double(all.size() - followed.from());
    state.counters["steps"] = double(steps);
}

} // namespace

BENCHMARK(WholeCapture)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(LiveUpdate)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
