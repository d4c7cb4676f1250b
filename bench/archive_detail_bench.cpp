// Opening a stored session's detail page as the technician sees it: from the
// tap (the page's view model given the file) until the first frame of its
// chart is rendered (software renderer, offscreen, 1280 x 720), for sessions
// of 1 min, 1 h and 24 h at 4 Hz in three lists, warm in the page cache.
#include "boards/board_configuration.h"
#include "bootstrapper.h"
#include "model/session.h"
#include "pages/archive/archive_detail_page_view_model.h"
#include "pages/home/chart/chart_plot.h"
#include "repository/file_repository.h"
#include "repository/session_repository.h"
#include "utils/service_registry.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

using namespace orvato;

namespace {

ServiceRegistry *g_registry = nullptr;
// Keyed by the tick count the benchmark was given, so one minute at 4 Hz is stored under 240; main
// looks the figures up with the same products.
std::map<int, double> g_medianMs;

// A file as the recorder leaves it, the lists under the board's own addresses.
QString storeSession(qint64 ticks) {
    const auto &config = g_registry->get<BoardConfiguration>();
    const qint64 start = 1'700'000'000'000;
    // The third argument is in whole seconds, four ticks to each: 240 ticks give 60.
    Session s = Session::withSamples(start, QStringLiteral("Orvato-4242"), ticks / 4, {});
    for (qint64 tick = 0; tick < ticks; ++tick) {
        const qint64 t = start + 250 * tick;
        s.appendSample(config.voltageAverageRegisterAddress(), Sample{double(float(230.0 + 3.0 * std::sin(tick * 0.01))), t});
        s.appendSample(config.frequencyMeasuredRegisterAddress(), Sample{double(float(50.0 + 0.2 * std::sin(tick * 0.003))), t});
        // Stamped 3 ms after the other two, so this list never shares a timestamp with them; the
        // value repeats every 17 ticks, from 12.0 to about 13.76.
        s.appendSample(config.excitationRegisterAddress(), Sample{double(float(12.0 + (tick % 17) * 0.11)), t + 3});
    }
    const QString path = SessionRepository::sessionPath(s);
    if (FileRepository::writeAtomically(path, s.toJson()).is_err()) std::abort();
    return path;
}

void BM_OpenDetailPage(benchmark::State &state) {
    const QString path = storeSession(state.range(0));
    (void)SessionRepository::loadFile(path); // page cache warm
    QQuickWindow window;
    window.resize(1280, 720);
    window.setColor(Qt::white);
    window.show();
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ArchiveDetailPageViewModel page(*g_registry, nullptr);
        page.setPath(path);
        while (page.loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!page.loadError().isEmpty()) state.SkipWithError("the session did not open");
        // Declared after page, so it is destroyed first when the iteration ends and never outlives
        // the view model it was given.
        ChartPlot chart(window.contentItem());
        chart.setSize(QSizeF(1280, 720));
        chart.setProperty("isArchive", true);
        chart.setViewModel(&page);
        // grabWindow renders the scene before it returns, so the clock reading below covers a
        // finished frame and not just a request for one.
        const QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        // Taken while page and chart still exist: their destruction is left out of median_ms,
        // though the library's own time per iteration includes it.
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        state.counters["points_drawn"] = chart.pointCount();
    }
    std::sort(times.begin(), times.end());
    // Of seven sorted times this picks index 3, the true middle.
    g_medianMs[int(state.range(0))] = times[times.size() / 2];
    state.counters["median_ms"] = times[times.size() / 2];
    QFile::remove(path);
}
BENCHMARK(BM_OpenDetailPage)->Arg(4 * 60)->Arg(4 * 3600)->Arg(4 * 86400)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // The platform plugin is chosen when QGuiApplication is constructed, so this has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sessions;
    qputenv("ORVATO_SESSIONS_DIR", sessions.path().toUtf8());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    StartupOptions options;
    options.forceSimulate = true;
    auto registry = setup(options);
    if (registry.is_err()) return 1;
    g_registry = registry.value().get();
    ServiceRegistry::setGlobal(g_registry);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave some lengths unrun; the summary is then omitted, where
    // operator[] would have inserted zeros for them.
    if (g_medianMs.size() == 3)
        std::printf("\ndetail page open to first chart frame (median of 7): 1 min %.1f ms | 1 h %.1f ms | 24 h %.1f ms\n", g_medianMs[4 * 60],
                    g_medianMs[4 * 3600], g_medianMs[4 * 86400]);
    // The registry is destroyed when main returns, so the global pointer is cleared while its
    // target still exists.
    ServiceRegistry::setGlobal(nullptr);
    return 0;
}
