// Entry point of the tests that run the QML application: a GUI application
// object on the offscreen platform and a throw-away sessions folder.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(OrvatoPlugin)

// Pictures and textures that Qt Quick's process-wide pixmap cache still holds
// at exit with the software renderer: allocated and owned inside Qt.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:QImageData::create\n"
           "leak:QSGTexture::QSGTexture\n"
           "leak:QPixmap::fromImage\n"
           "leak:libQt6Quick.so\n";
}

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir sessions;
    qputenv("ORVATO_SESSIONS_DIR", sessions.path().toUtf8());
    return RUN_ALL_TESTS();
}
