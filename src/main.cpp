// orvato_app: wires start-up to the Qt Quick window; nothing else lives here.
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

#include "bootstrapper.h"
#include "service/quick/quick_file_dialogs.h"

Q_IMPORT_QML_PLUGIN(OrvatoPlugin)

int main(int argc, char *argv[]) {
    // Start-up needs no window system: a bad configuration ends the process
    // before the GUI is initialised, with nothing on standard error but its line.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    auto options = orvato::parseStartupOptions(arguments);
    if (options.is_err()) {
        std::fprintf(stderr, "orvato: %s\n", qPrintable(options.error()));
        return 2;
    }
    auto registry = orvato::setup(options.value());
    if (registry.is_err()) {
        std::fprintf(stderr, "orvato: start-up failed: %s\n", qPrintable(registry.error()));
        return 1;
    }

    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the one language of the program
    QGuiApplication::setApplicationName(QStringLiteral("Orvato"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orvato"));
    orvato::ServiceRegistry::setGlobal(registry.value().get());

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(3); }, Qt::QueuedConnection);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvato/common_widgets/OrvatoApplication.qml")));
    if (engine.rootObjects().isEmpty()) return 3;
    registry.value()->add<orvato::FileDialogs>(
        std::make_shared<orvato::QuickFileDialogs>(&engine, qobject_cast<QWindow *>(engine.rootObjects().first())));
    registry.value()->add<orvato::ShareSheet>(std::make_shared<orvato::FolderShareSheet>());
    const int code = QGuiApplication::exec();
    orvato::ServiceRegistry::setGlobal(nullptr);
    return code;
}
