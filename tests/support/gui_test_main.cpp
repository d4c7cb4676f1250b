// Entry point of the tests that run the QML application: a GUI application
// object on the offscreen platform and throw-away sessions, archive and settings folders.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include "support/qt_quick_leaks.h"

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(OrvatoPlugin)

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
