// One redraw of the session chart (state event, decimation, data update and one
// rendered frame; software renderer, offscreen, 1280 x 720) with three noisy
// lines of 1 min, 1 h and 24 h of 4 Hz samples, and the 24 h / 1 min ratio.
// Then the decimation alone as the live dashboard does it at each reading (one
// reading more, the index brought up to date, the whole session to 1208
// columns) and, for comparison, without an index (as the report decimates).
// Last, the dashboard's chart painted alone (1280 x 420, as in the window) with
// the simulated board's random walks after 5, 10, 30 and 60 minutes: past five
// minutes every pixel column holds readings and the picture should cost no more.
#include "bootstrapper.h"
#include "model/chart_math.h"
#include "pages/home/chart/chart_plot.h"
#include "utils/service_registry.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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

// Three lists of readings from start, as the archive hands them to the chart.
class BenchSession : public IChartControlsViewModel {
public:
    explicit BenchSession(qint64 start) : _start(start) {}
    const SessionViewState &viewState() const override { return _state; }
    std::shared_ptr<Session> session() const override { return nullptr; }
    qint64 sessionTimeMilliseconds() const override { return _start; }
    bool hasLines() const override { return true; }
    const QList<Sample> *lineSamples(Line line) const override {
        return line == volt ? &_state.voltSamples : line == hertz ? &_state.hertzSamples : &_state.excitationSamples;
    }

protected:
    qint64 _start;
    SessionViewState _state;
};

// A stored session: slow waves with noise.
class FixedSession final : public BenchSession {
public:
    FixedSession(qint64 start, int samples) : BenchSession(start) {
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 1.5);
        for (int i = 0; i < samples; ++i) {
            const qint64 t = start + 250LL * i;
            _state.voltSamples.append(Sample{230 + 4 * std::sin(i * 0.001) + noise(random), t});
            _state.hertzSamples.append(Sample{50 + 0.3 * std::sin(i * 0.0004) + noise(random) * 0.1, t});
            _state.excitationSamples.append(Sample{110 + 10 * std::sin(i * 0.002) + noise(random) * 2, t});
        }
    }
};

// The three lines as the simulated board walks them (simulated_data_source.cpp):
// a reading every 250 ms, now and then a step of -10 to 9 within a band.
class WalkedSession final : public BenchSession {
public:
    WalkedSession(qint64 start, int samples) : BenchSession(start) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> chance(0, 1);
        std::uniform_int_distribution<int> step(-10, 9);
        struct Walk {
            int value, nominal, span;
            double probability;
        };
        Walk walks[3] = {{229, 229, 46, 0.01}, {50, 50, 10, 0.05}, {100, 100, 20, 0.1}};
        QList<Sample> *lists[3] = {&_state.voltSamples, &_state.hertzSamples, &_state.excitationSamples};
        for (int i = 0; i < samples; ++i)
            for (int l = 0; l < 3; ++l) {
                Walk &w = walks[l];
                if (chance(random) < w.probability) {
                    const int s = step(random);
                    const int next = std::abs(w.value + s - w.nominal) <= w.span ? w.value + s : w.value - s;
                    w.value = std::clamp(next, w.nominal - w.span, w.nominal + w.span);
                }
                lists[l]->append(Sample{double(w.value), start + 250LL * i});
            }
    }
};

std::map<int, double> g_paintMs;

void BM_DashboardPaint(benchmark::State &state) {
    const int minutes = int(state.range(0));
    ChartPlot chart;
    chart.setSize(QSizeF(1280, 420));
    WalkedSession model(1'700'000'000'000, minutes * 240);
    chart.setViewModel(&model);
    QImage image(1280, 420, QImage::Format_RGB32);
    std::vector<double> times;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        const auto t0 = std::chrono::steady_clock::now();
        chart.paint(&painter);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    g_paintMs[minutes] = times[times.size() / 2];
    state.counters["median_ms"] = g_paintMs[minutes];
}
BENCHMARK(BM_DashboardPaint)->Arg(5)->Arg(10)->Arg(30)->Arg(60)->Iterations(200)->Unit(benchmark::kMillisecond);

std::map<int, double> g_medianMs;

void BM_ChartRedraw(benchmark::State &state) {
    const int samples = int(state.range(0));
    QQuickWindow window;
    window.resize(1280, 720);
    window.setColor(Qt::white);
    ChartPlot chart(window.contentItem());
    chart.setSize(QSizeF(1280, 720));
    chart.setProperty("isArchive", true);
    // The samples, up to 345600 per line, are generated here, before the timed loop starts.
    FixedSession model(1'700'000'000'000, samples);
    chart.setViewModel(&model);
    window.show();
    (void)window.grabWindow(); // first frame: textures and fonts

    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The samples do not change between iterations, so each timing covers a redraw of the same
        // data.
        model.refreshView();
        const QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    // With 30 sorted timings this is index 15, the upper of the two middle values and not their
    // average.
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
    if (g_paintMs.size() == 4)
        std::printf("dashboard chart painted (median of 200): 5 min %.2f ms | 10 min %.2f ms | 30 min %.2f ms | 60 min %.2f ms\n", g_paintMs[5],
                    g_paintMs[10], g_paintMs[30], g_paintMs[60]);
    ServiceRegistry::setGlobal(nullptr);
    return 0;
}
