// One redraw of the session chart (state event, decimation, data update and one
// rendered frame; software renderer, offscreen, 1280 x 720) with three noisy
// lines of 1 min, 1 h and 24 h of 4 Hz samples, and the 24 h / 1 min ratio.
// Then the decimation alone as the live dashboard does it at each reading (one
// reading more, the index brought up to date, the whole session to 1208
// columns) and, for comparison, without an index (as the report decimates).
#include "bootstrapper.h"
#include "model/chart_math.h"
#include "pages/home/chart/chart_plot.h"
#include "utils/service_registry.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

using namespace orvato;

namespace {

// A stored session's three lists, as the archive hands them to the chart.
class FixedSession final : public IChartControlsViewModel {
public:
    FixedSession(qint64 start, int samples) : _start(start) {
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 1.5);
        for (int i = 0; i < samples; ++i) {
            const qint64 t = start + 250LL * i;
            _state.voltSamples.append(Sample{230 + 4 * std::sin(i * 0.001) + noise(random), t});
            _state.hertzSamples.append(Sample{50 + 0.3 * std::sin(i * 0.0004) + noise(random) * 0.1, t});
            _state.excitationSamples.append(Sample{110 + 10 * std::sin(i * 0.002) + noise(random) * 2, t});
        }
    }
    const SessionViewState &viewState() const override { return _state; }
    std::shared_ptr<Session> session() const override { return nullptr; }
    qint64 sessionTimeMilliseconds() const override { return _start; }
    bool hasLines() const override { return true; }
    const QList<Sample> *lineSamples(Line line) const override {
        return line == volt ? &_state.voltSamples : line == hertz ? &_state.hertzSamples : &_state.excitationSamples;
    }

private:
    qint64 _start;
    SessionViewState _state;
};

std::map<int, double> g_medianMs;

void BM_ChartRedraw(benchmark::State &state) {
    const int samples = int(state.range(0));
    QQuickWindow window;
    window.resize(1280, 720);
    window.setColor(Qt::white);
    ChartPlot chart(window.contentItem());
    chart.setSize(QSizeF(1280, 720));
    chart.setProperty("isArchive", true);
    FixedSession model(1'700'000'000'000, samples);
    chart.setViewModel(&model);
    window.show();
    (void)window.grabWindow(); // first frame: textures and fonts

    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        model.refreshView();
        const QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    g_medianMs[samples] = times[times.size() / 2];
    state.counters["median_ms"] = g_medianMs[samples];
    state.counters["points_drawn"] = chart.pointCount();
}
BENCHMARK(BM_ChartRedraw)->Arg(4 * 60)->Arg(4 * 3600)->Arg(4 * 86400)->Iterations(30)->Unit(benchmark::kMillisecond);

std::map<std::pair<int, bool>, double> g_decimateUs;

void BM_LiveDecimation(benchmark::State &state) {
    const int samples = int(state.range(0));
    const bool indexed = state.range(1) != 0;
    const qint64 start = 1'700'000'000'000;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.5);
    QList<Sample> line;
    auto read = [&] { line.append(Sample{230 + 4 * std::sin(line.size() * 0.001) + noise(random), start + 250LL * line.size()}); };
    while (line.size() < samples) read();
    MinMaxIndex index;
    index.update(line);
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        read();
        if (indexed) index.update(line);
        const double x1 = double(chartX(start, line.last().time));
        const QList<QPointF> points = decimate(line, start, 0, x1, 1208, indexed ? &index : nullptr);
        benchmark::DoNotOptimize(points.constData());
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    g_decimateUs[{samples, indexed}] = times[times.size() / 2];
    state.counters["median_us"] = times[times.size() / 2];
}
BENCHMARK(BM_LiveDecimation)
    ->ArgsProduct({{4 * 60, 4 * 3600, 4 * 86400}, {1, 0}})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    StartupOptions options;
    options.forceSimulate = true;
    auto registry = setup(options);
    if (registry.is_err()) return 1;
    ServiceRegistry::setGlobal(registry.value().get());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_medianMs.size() == 3) {
        const double minute = g_medianMs[4 * 60], hour = g_medianMs[4 * 3600], day = g_medianMs[4 * 86400];
        std::printf("\nchart redraw (median of 30): 1 min %.2f ms | 1 h %.2f ms | 24 h %.2f ms; 24 h / 1 min = %.2f\n", minute, hour, day,
                    day / minute);
    }
    if (g_decimateUs.size() == 6) {
        for (const bool indexed : {true, false})
            std::printf("decimation at each reading (median of 200), %s: 1 min %.1f us | 1 h %.1f us | 24 h %.1f us\n",
                        indexed ? "with the index" : "without", g_decimateUs[{4 * 60, indexed}], g_decimateUs[{4 * 3600, indexed}],
                        g_decimateUs[{4 * 86400, indexed}]);
    }
    ServiceRegistry::setGlobal(nullptr);
    return 0;
}
