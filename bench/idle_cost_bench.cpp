// What the window costs while a technician only watches: the dashboard of the
// simulated board, recording, nobody touching anything. Prints the share of
// one core the process used, and the frames drawn, over a measured stretch
// after a warm-up. Meant to run on a virtual X display with software
// rendering (scripts/bench does so), as on a site laptop without a GPU.
//
//   idle_cost_bench [SECONDS]     (default 60)

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app_driver.h"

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

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    int seconds = 60;
    for (const QString &arg : QCoreApplication::arguments().mid(1))
        if (bool number = false; arg.toInt(&number) > 0 && number) seconds = arg.toInt();

    orvato::tools::AppDriver app;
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
    QTest::qWait(10000); // past the first seconds: the chart filling, the session file made

    int frames = 0;
    QObject::connect(app.window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    const qint64 server = xServerPid();
    const double serverBefore = cpuSecondsOf(server);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // The application's own loop, asleep between events: a test wait would wake
    // every few milliseconds and count its own polling.
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const double cpu = cpuSeconds() - cpuBefore;
    const double serverAfter = cpuSecondsOf(server);
    std::printf("dashboard recording, %s, %.0f s: %.2f %% of a core, %.1f frames/s\n", qPrintable(QGuiApplication::platformName()), elapsed,
                100.0 * cpu / elapsed, frames / elapsed);
    if (serverBefore >= 0 && serverAfter >= 0)
        std::printf("  the X server meanwhile: %.2f %% of a core\n", 100.0 * (serverAfter - serverBefore) / elapsed);
    return 0;
}
