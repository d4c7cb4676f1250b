// The application process itself: its command line, and a bad configuration
// that ends it before any window, with one clear line on standard error.
#include "utils/program_version.h"

#include "support/asset_folder.h"

#include <gtest/gtest.h>

#include <QProcess>

using orvato::testing::AssetFolder;

namespace {

struct AppRun {
    int exitCode;
    QString stdoutText;
    QString stderrText;
};

AppRun runApp(const QStringList &arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVATO_WIFI_HOST"), QStringLiteral("127.0.0.1"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVATO_APP_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return AppRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

TEST(AppStartup, BadConfigurationEndsTheProcessWithOneLine) {
    AssetFolder folder(QStringLiteral("startup_failures/max_errors_not_integer"));
    const AppRun run = runApp({QStringLiteral("--assets"), folder.path()});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.stderrText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << run.stderrText.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(".env: key \"MAX_ERRORS\": \"ten\" is not an integer"))) << lines[0].toStdString();
}

TEST(AppStartup, CommandLine) {
    // Every run here ends on its own: none of them opens the window.
    AssetFolder badConfiguration(QStringLiteral("startup_failures/max_errors_not_integer"));
    const QString versionLine = QStringLiteral("orvato_app ") + orvato::programVersion() + QStringLiteral("\n");
    struct Case {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString stdoutStart;      // empty: nothing on standard output
        QStringList stderrHas;    // each must be there
        QStringList stderrHasNot; // none may be there
    };
    const Case cases[] = {
        {"Version", {QStringLiteral("--version")}, 0, versionLine, {}, {}},
        {"VersionBeforeTheWindowSystem", {QStringLiteral("-platform"), QStringLiteral("nosuchplatform"), QStringLiteral("--version")}, 0, versionLine, {}, {}},
        {"Help", {QStringLiteral("--help")}, 0, QStringLiteral("usage: orvato_app"), {}, {}},
        {"ShortHelp", {QStringLiteral("-h")}, 0, QStringLiteral("usage: orvato_app"), {}, {}},
        {"Misspelt", {QStringLiteral("--simulat")}, 2, QString(), {QStringLiteral("unknown option --simulat"), QStringLiteral("usage: orvato_app")}, {}},
        // Qt takes its own options and the window's are known: only the stranger is named.
        {"QtsAndOursPassTheStranger",
         {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse"), QStringLiteral("--simulate"), QStringLiteral("--form-factor"),
          QStringLiteral("mobile"), QStringLiteral("--frobnicate")},
         2,
         QString(),
         {QStringLiteral("unknown option --frobnicate")},
         {QStringLiteral("unknown option -platform"), QStringLiteral("unknown option -reverse"), QStringLiteral("unexpected argument"),
          QStringLiteral("unknown option --simulate"), QStringLiteral("unknown option --form-factor")}},
        {"MalformedValue",
         {QStringLiteral("--form-factor"), QStringLiteral("tablet")},
         2,
         QString(),
         {QStringLiteral("--form-factor takes mobile or desktop"), QStringLiteral("usage: orvato_app")},
         {}},
        // Good options get as far as reading the configuration they point at.
        {"GoodOptionsReachTheConfiguration",
         {QStringLiteral("--simulate"), QStringLiteral("-reverse"), QStringLiteral("--assets"), badConfiguration.path()},
         1,
         QString(),
         {QStringLiteral("\"MAX_ERRORS\"")},
         {QStringLiteral("usage:")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AppRun run = runApp(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText.toStdString();
        if (c.stdoutStart.isEmpty()) {
            EXPECT_TRUE(run.stdoutText.isEmpty()) << run.stdoutText.toStdString();
        } else {
            EXPECT_TRUE(run.stdoutText.startsWith(c.stdoutStart)) << run.stdoutText.toStdString();
        }
        // --help and --version answer before any window system: nothing else is said.
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.stderrText.isEmpty()) << run.stderrText.toStdString();
        }
        for (const QString &text : c.stderrHas) EXPECT_TRUE(run.stderrText.contains(text)) << run.stderrText.toStdString();
        for (const QString &text : c.stderrHasNot) EXPECT_FALSE(run.stderrText.contains(text)) << run.stderrText.toStdString();
    }
}

} // namespace
