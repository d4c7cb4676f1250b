// Training without hardware: the window connects over Wi-Fi to orvato-cli serve,
// as the README tells a trainer to do, and reaches a live dashboard.
#include "app_driver.h"

#include "repository/board_repository.h"
#include "repository/current_session_repository.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <signal.h>

using namespace orvato;
using orvato::tools::AppDriver;
using orvato::tools::boardOnLocalPort;

namespace {

// Drives two sides joined by a loopback TCP port: serve runs as a child process, while the app
// runs inside the test through AppDriver. The port is read from serve's output, the app is started
// against it, and the clicks go from connecting to live data and back to disconnecting. All of
// serve's output gathers in one string, because the closing check needs the whole tail of it.
TEST(TrainingWithoutHardware, TheWindowConnectsOverWifiToServeAndReachesTheDashboard) {
    // Both sides on the shipped configuration, as a trainer runs them.
    QProcess serve;
    // Port 0 lets the system pick a free port, so the test can't collide with one already in use.
    serve.start(QStringLiteral(ORVATO_CLI_PATH), {QStringLiteral("serve"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(serve.waitForStarted(10000));
    QString out;
    const QRegularExpression ready(QStringLiteral("on 127\\.0\\.0\\.1:(\\d+)\n"));
    AppDriver app;
    ASSERT_TRUE(app.waitFor([&] { return ready.match(out += QString::fromUtf8(serve.readAllStandardOutput())).hasMatch(); }, 30000)) << out.toStdString();
    const int port = ready.match(out).captured(1).toInt();

    ASSERT_EQ(app.start(boardOnLocalPort(port)), QString());
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));

    ASSERT_TRUE(app.click(QStringLiteral("Connect via Wi-Fi")));
    ASSERT_TRUE(app.click(QStringLiteral("Accept")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Voltage setpoint"))) << "the scale is asked for after connecting";
    ASSERT_TRUE(app.click(QStringLiteral("High")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
    EXPECT_TRUE(app.waitFor([&] { return (out += QString::fromUtf8(serve.readAllStandardOutput())).contains(QLatin1String(" connected\n")); }))
        << "serve announces the window";

    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("blueBarText")) == QStringLiteral("Connected"); }));
    // The serial is optional and is dereferenced below, so a timeout must end the test here.
    ASSERT_TRUE(app.waitFor([&] { return app.registry->get<CurrentSessionRepository>().boardSerialNumber().has_value(); }));
    const auto serial = app.registry->get<CurrentSessionRepository>().boardSerialNumber();
    EXPECT_EQ(app.text(QStringLiteral("boardLine")), QStringLiteral("Board: Orvato-") + QString::number(*serial));
    // A baseline makes the check about growth: starting from 10 points, 16 is not enough and 17
    // passes.
    const double firstPoints = app.findShown(QStringLiteral("chart"))->property("pointCount").toDouble();
    EXPECT_TRUE(app.waitFor([&] { return app.findShown(QStringLiteral("chart"))->property("pointCount").toDouble() > firstPoints + 6; }))
        << "the simulated measurements arrive over the wire";
    EXPECT_TRUE(app.waitFor([&] { return !app.text(QStringLiteral("tileValue:VOLT")).isEmpty(); }));

    ASSERT_TRUE(app.click(QStringLiteral("Home")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("connection"); }));
    ASSERT_TRUE(app.click(QStringLiteral("Disconnect")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    EXPECT_FALSE(app.registry->get<BoardRepository>().isHardwareConnected());

    ::kill(serve.processId(), SIGTERM);
    ASSERT_TRUE(serve.waitForFinished(30000));
    out += QString::fromUtf8(serve.readAllStandardOutput());
    EXPECT_EQ(serve.exitCode(), 0);
    // The end anchor requires connect, leave and stop to be the last three lines, in that order.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Client 127\\.0\\.0\\.1:\\d+ connected\nClient 127\\.0\\.0\\.1:\\d+ left\nStopped\n$")).match(out).hasMatch())
        << out.toStdString();
}

} // namespace
