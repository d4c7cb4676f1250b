// The application process itself: a bad configuration ends it before any
// window, with one clear line on standard error.
#include "support/asset_folder.h"

#include <gtest/gtest.h>

#include <QProcess>

using orvato::testing::AssetFolder;

namespace {

struct AppRun {
    int exitCode;
    QString stderrText;
};

AppRun runApp(const QStringList &arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVATO_APP_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return AppRun{process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

TEST(AppStartup, BadConfigurationEndsTheProcessWithOneLine) {
    AssetFolder folder(QStringLiteral("startup_failures/max_errors_not_integer"));
    const AppRun run = runApp({QStringLiteral("--assets"), folder.path()});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.stderrText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << run.stderrText.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral(".env: key \"MAX_ERRORS\": \"ten\" is not an integer"))) << lines[0].toStdString();
}

TEST(AppStartup, MalformedOptionIsAUsageError) {
    const AppRun run = runApp({QStringLiteral("--form-factor"), QStringLiteral("tablet")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.stderrText.contains(QStringLiteral("--form-factor"))) << run.stderrText.toStdString();
}

} // namespace
