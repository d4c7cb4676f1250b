// Test entry point: one Qt application object for resources and the event loop,
// and throw-away sessions, archive and settings folders so that no test writes into the
// user's (the settings folder is the one of the programs the tests start too).
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir sessions;
    qputenv("ORVATO_SESSIONS_DIR", sessions.path().toUtf8());
    QTemporaryDir archive;
    qputenv("ORVATO_ARCHIVE_DIR", archive.path().toUtf8());
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    // The name the tests give, never the developer's own.
    qunsetenv("ORVATO_TECHNICIAN");
    return RUN_ALL_TESTS();
}
