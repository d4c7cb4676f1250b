// What the window costs while a technician only watches: the dashboard of the
// simulated board, recording, nobody touching anything, drawn by the renderer
// orvato_app picks. At each checkpoint of the session it prints the share of
// one core the process used over the stretch before it, the frames drawn per
// second, the resident memory, the X server's share, the board requests the
// window's pollers make and the objects under the window. With --tour, the
// status dialog, every setting's dialog, the register editor, the alarm pages
// and their dialogs and the information pages are first opened and closed
// once, after a figure of the dashboard before them; the checkpoints then
// count from the dashboard's return.
//
//   idle_cost_bench [--software] [--tour | --tours N] [--stretch SECONDS] [CHECKPOINT...]
//
// A checkpoint is seconds, or minutes with "m" ("1m 10m 30m"); default 1m.
// The stretch measured before each is 60 s, or less when checkpoints are closer.
// --software draws with QT_QUICK_BACKEND=software, whatever the program picks;
// QSG_RHI_BACKEND=opengl in the environment draws with OpenGL.
// --tours N goes round N times, with the memory after each: what a tour
// leaves behind grows with N.

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app_driver.h"
#include "libmodbus/bus_traffic.h"
#include "service/quick/scene_renderer.h"
#include "service/quick/window_memory.h"

Q_IMPORT_QML_PLUGIN(OrvatoPlugin)

using orvato::tools::AppDriver;

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The virtual X server showing our display, if this machine runs one: what
// it spends putting our frames on screen is part of the cost too.
qint64 xServerPid() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> args = file.readAll().split('\0');
        if (!args.isEmpty() && args.first().endsWith("Xvfb") && args.contains(display)) return entry.toLongLong();
    }
    return 0;
}

// Seconds of CPU the process has used, from its stat line; -1 if unknown.
double cpuSecondsOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' '); // fields from the third on
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

double residentMegabytes() {
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1e6 : -1;
}

// Objects under the window, through QObject children and visual children
// alike: a view or dialog made and never destroyed shows here.
int objectCount(QObject *root) {
    QSet<QObject *> seen;
    std::function<void(QObject *)> walk = [&](QObject *o) {
        if (seen.contains(o)) return;
        seen.insert(o);
        for (QObject *child : o->children()) walk(child);
        if (auto *item = qobject_cast<QQuickItem *>(o))
            for (QQuickItem *child : item->childItems()) walk(child);
    };
    walk(root);
    return int(seen.size());
}

struct Reading {
    double cpu = 0, server = -1;
    int frames = 0;
    quint64 requests = 0;
    QElapsedTimer wall;
};

class Meter {
public:
    Meter(QQuickWindow *window, const orvato::BusTrafficLog &traffic) : _window(window), _traffic(traffic), _server(xServerPid()) {
        QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++_frames; });
    }
    Reading mark() const {
        Reading r;
        r.cpu = cpuSeconds();
        r.server = cpuSecondsOf(_server);
        r.frames = _frames;
        r.requests = _traffic.counters().requests;
        r.wall.start();
        return r;
    }
    void print(const QString &label, const Reading &from) const {
        const double elapsed = double(from.wall.elapsed()) / 1000.0;
        const double server = cpuSecondsOf(_server);
        const QString serverShare = from.server >= 0 && server >= 0 ? QString::asprintf("%5.2f %%", 100.0 * (server - from.server) / elapsed)
                                                                     : QStringLiteral("  none");
        std::printf("  %-20s %6.2f %% of a core  %5.1f frames/s  RSS %6.1f MB  X server %s  %5.1f board requests/s  %d objects  (over %.0f s)\n",
                    qPrintable(label), 100.0 * (cpuSeconds() - from.cpu) / elapsed, (_frames - from.frames) / elapsed, residentMegabytes(),
                    qPrintable(serverShare), double(_traffic.counters().requests - from.requests) / elapsed, objectCount(_window), elapsed);
        std::fflush(stdout);
    }

private:
    QQuickWindow *_window;
    const orvato::BusTrafficLog &_traffic; // the requests the window's pollers make
    qint64 _server;
    int _frames = 0;
};

// The application's own loop, asleep between events: a test wait would wake
// every few milliseconds and count its own polling.
void idleFor(qint64 ms) {
    if (ms <= 0) return;
    QEventLoop idle;
    QTimer::singleShot(int(ms), &idle, &QEventLoop::quit);
    idle.exec();
}

// Every dialog and page the screenshot tour opens, each opened and closed
// once, ending on the dashboard. False, naming the step, if one fails.
bool tour(AppDriver &app) {
    const auto step = [](bool ok, const QString &what) {
        if (!ok) std::fprintf(stderr, "idle_cost_bench: the tour stopped at %s\n", qPrintable(what));
        return ok;
    };
    const auto page = [&](const char *route) { return app.waitFor([&] { return app.currentPage() == QLatin1String(route); }); };
    const auto menu = [&](const char *route) { return app.click(QStringLiteral("menu:") + QLatin1String(route)) && page(route); };
    const auto dialog = [&](const QString &opener, const QString &name) {
        const bool shown = app.click(opener) && app.waitForShown(name);
        QTest::qWait(1000); // the board's answers
        if (!shown || !app.click(QStringLiteral("closeDialog"))) return false;
        if (app.waitForShown(QStringLiteral("Yes"), 1000)) app.click(QStringLiteral("Yes")); // an edit not saved
        return app.waitForGone(name);
    };
    if (!step(dialog(QStringLiteral("Status"), QStringLiteral("StatusDialog")), QStringLiteral("the status dialog"))) return false;
    if (!step(menu("settings"), QStringLiteral("the settings page"))) return false;
    for (const char *title : {"VOLTAGE", "FREQUENCY", "LOAD ACCEPTANCE MODULE SYSTEM", "SOFT START", "OVER EXCITATION PROTECTION",
                              "DROOP / PARALLEL", "STABILITY", "SAVE / LOAD SETTINGS", "V/F Slope", "AUTOTUNING"})
        if (!step(dialog(QStringLiteral("tile:") + QLatin1String(title), QStringLiteral("SettingDialog")), QLatin1String(title))) return false;
    // The password is asked once a run.
    const auto editor = [&] {
        if (!app.click(QStringLiteral("tab:ADVANCED"))) return false;
        if (app.waitForShown(QStringLiteral("passwordPrompt"), 2000) && !app.type(QStringLiteral("passwordField"), QStringLiteral("gravelon")))
            return false;
        return app.waitForShown(QStringLiteral("advancedList")) != nullptr;
    };
    if (!step(editor(), QStringLiteral("the register editor"))) return false;
    for (const int word : {1, 2})
        if (!step(dialog(QStringLiteral("configPart%1").arg(word), QStringLiteral("ConfigFlagsDialog")), QStringLiteral("a configuration word")))
            return false;
    if (!step(app.click(QStringLiteral("Notifications")) && page("alarms"), QStringLiteral("the active alarms"))) return false;
    QTest::qWait(600);
    if (!step(menu("alarmHistory") && app.waitForShown(QStringLiteral("realtimeRows")), QStringLiteral("the alarm history"))) return false;
    if (!step(app.click(QStringLiteral("tab:Log")) && app.waitForShown(QStringLiteral("logRows"), 30000) &&
                  dialog(QStringLiteral("logRow:01#"), QStringLiteral("AlarmLogEntryDialog")),
              QStringLiteral("the alarm log")))
        return false;
    if (!step(app.click(QStringLiteral("tab:Statistics")) && app.waitForShown(QStringLiteral("statisticsRows"), 30000) &&
                  dialog(QStringLiteral("statisticsRow:0"), QStringLiteral("AlarmStatisticsDialog")),
              QStringLiteral("the alarm statistics")))
        return false;
    if (!step(menu("info") && app.click(QStringLiteral("tab:SUPPORT")), QStringLiteral("the information page"))) return false;
    if (!step(menu("helpParameters") && app.waitForShown(QStringLiteral("helpRows")), QStringLiteral("the help on parameters"))) return false;
    if (!step(app.click(QStringLiteral("Communications")) && page("communication"), QStringLiteral("the communications page"))) return false;
    QTest::qWait(1500);
    return step(menu("home"), QStringLiteral("the dashboard's return"));
}

// "90", "90s" or "10m": seconds; 0 if neither.
qint64 secondsOf(QString text) {
    int scale = 1;
    if (text.endsWith(QLatin1Char('m'))) {
        scale = 60;
        text.chop(1);
    } else if (text.endsWith(QLatin1Char('s'))) {
        text.chop(1);
    }
    bool number = false;
    const double value = text.toDouble(&number);
    return number && value > 0 ? qint64(value * scale) : 0;
}

} // namespace

int main(int argc, char **argv) {
    orvato::returnLargeBlocksWhenFreed(); // as orvato_app does
    bool software = false;
    int tours = 0;
    qint64 stretch = 60;
    QList<qint64> checkpoints;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--software")) software = true;
        else if (arg == QLatin1String("--tour")) tours = 1;
        else if (arg == QLatin1String("--tours") && i + 1 < argc) tours = std::max(0, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (arg == QLatin1String("--stretch") && i + 1 < argc) stretch = secondsOf(QString::fromLocal8Bit(argv[++i]));
        else if (const qint64 s = secondsOf(arg); s > 0) checkpoints << s;
        else {
            std::fprintf(stderr, "usage: idle_cost_bench [--software] [--tour | --tours N] [--stretch SECONDS] [CHECKPOINT...]\n");
            return 2;
        }
    }
    if (checkpoints.isEmpty()) checkpoints << 60;
    std::sort(checkpoints.begin(), checkpoints.end());
    if (stretch <= 0) stretch = 60;
    if (software) qputenv("QT_QUICK_BACKEND", "software");

    QGuiApplication application(argc, argv);
    orvato::chooseSceneRenderer(); // as orvato_app does
    AppDriver app;
    if (const QString error = app.start(orvato::tools::simulatedBoard(QStringLiteral("desktop"))); !error.isEmpty()) {
        std::fprintf(stderr, "idle_cost_bench: %s\n", qPrintable(error));
        return 1;
    }
    app.window->resize(1280, 800);
    const bool connected = app.waitForShown(QStringLiteral("initialContent")) && app.click(QStringLiteral("Connect via Wi-Fi")) &&
                           app.click(QStringLiteral("Accept")) && app.click(QStringLiteral("High")) &&
                           app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); });
    if (!connected) {
        std::fprintf(stderr, "idle_cost_bench: the dashboard did not come up\n");
        return 1;
    }
    QString renderer = orvato::sceneRendererName();
    if (auto *face = app.window->rendererInterface()) {
        if (face->graphicsApi() == QSGRendererInterface::OpenGL) renderer = QStringLiteral("OpenGL (%1)").arg(orvato::openGlRendererName());
        else if (face->graphicsApi() == QSGRendererInterface::Software) renderer = QStringLiteral("software");
    }
    QString chosenBy = QStringLiteral("the program's choice");
    for (const char *name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"})
        if (!qEnvironmentVariableIsEmpty(name)) chosenBy = QStringLiteral("%1=%2").arg(QLatin1String(name), qEnvironmentVariable(name));
    std::printf("dashboard recording, %s platform, %s renderer (%s), %dx%d\n", qPrintable(QGuiApplication::platformName()), qPrintable(renderer),
                qPrintable(chosenBy), app.window->width(), app.window->height());

    Meter meter(app.window, app.registry->get<orvato::BusTrafficLog>());
    constexpr qint64 warmUp = 10; // the chart filling, the session file made
    QElapsedTimer clock; // from the dashboard, or from its return after the tour
    clock.start();
    const bool withTour = tours > 0;
    if (withTour) {
        idleFor(warmUp * 1000);
        const Reading before = meter.mark();
        idleFor(stretch * 1000);
        meter.print(QStringLiteral("before the dialogs"), before);
        for (int round = 1; round <= tours; ++round) {
            QElapsedTimer took;
            took.start();
            if (!tour(app)) {
                std::fprintf(stderr, "idle_cost_bench: the tour of the dialogs stopped half-way\n");
                return 1;
            }
            std::printf("  (dialogs and pages opened and closed in %.0f s; back on the dashboard: RSS %.1f MB, %d objects)\n",
                        double(took.elapsed()) / 1000.0, residentMegabytes(), objectCount(app.window));
        }
        clock.restart();
    }
    qint64 previous = withTour ? 0 : warmUp;
    for (const qint64 at : checkpoints) {
        const qint64 from = std::max(previous, at - stretch);
        if (from >= at) continue;
        idleFor(from * 1000 - clock.elapsed());
        const Reading start = meter.mark();
        idleFor(at * 1000 - clock.elapsed());
        const QString label = (at % 60 == 0 ? QStringLiteral("%1 min").arg(at / 60) : QStringLiteral("%1 s").arg(at)) +
                              (withTour ? QStringLiteral(" after") : QString());
        meter.print(label, start);
        previous = at;
    }
    return 0;
}
