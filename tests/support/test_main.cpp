// Test entry point: one Qt application object for resources and the event loop,
// and a throw-away sessions folder so that no test writes into the user's.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir sessions;
    qputenv("ORVATO_SESSIONS_DIR", sessions.path().toUtf8());
    return RUN_ALL_TESTS();
}
