// orvato_app: wires start-up to the Qt Quick window; nothing else lives here.
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QScreen>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

#include "bootstrapper.h"
#include "fleet/fleet_service.h"
#include "libmodbus/modbus_worker.h"
#include "plugins/plugin_loader.h"
#include "service/quick/platform_links.h"
#include "service/quick/quick_file_dialogs.h"
#include "service/quick/scene_renderer.h"
#include "service/quick/window_memory.h"
#include "utils/program_version.h"
#include "utils/window_placement.h"

Q_IMPORT_QML_PLUGIN(OrvatoPlugin)

namespace {

// Opens the window where it was left, or at its designed size made to fit the
// screen, and remembers where it is when the program ends.
void placeWindow(QWindow &window) {
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) areas << screen->availableGeometry();
    window.setGeometry(orvato::WindowPlacement::initial(orvato::WindowPlacement::load(), areas, window.size(), window.minimumSize()));
    if (orvato::WindowPlacement::loadMaximized()) window.showMaximized();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window,
                     [&window] { orvato::WindowPlacement::save(window.geometry(), window.visibility() == QWindow::Maximized); });
}

int usageError(const QString &message) {
    std::fprintf(stderr, "orvato: %s\n%s", qPrintable(message), qPrintable(orvato::appUsage()));
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    orvato::returnLargeBlocksWhenFreed();
    // Start-up needs no window system: --help, --version, a malformed option and
    // a bad configuration end the process before the GUI is initialised, with
    // nothing on standard error but their own lines.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    auto command = orvato::parseAppCommandLine(arguments, orvato::OptionCheck::lenient);
    if (command.is_err()) return usageError(command.error());
    if (command.value().help) {
        std::fputs(qPrintable(orvato::appUsage()), stdout);
        return 0;
    }
    if (command.value().version) {
        std::printf("orvato_app %s\n", qPrintable(orvato::programVersion()));
        return 0;
    }
    auto setUp = orvato::setup(command.value().startup);
    if (setUp.is_err()) {
        std::fprintf(stderr, "orvato: start-up failed: %s\n", qPrintable(setUp.error()));
        return 1;
    }
    std::unique_ptr<orvato::ServiceRegistry> registry = std::move(setUp.value());

    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the one language of the program
    QGuiApplication::setApplicationName(QStringLiteral("Orvato"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orvato"));
    QGuiApplication::setApplicationVersion(orvato::programVersion());
    // The installed desktop entry (packaging/orvato.desktop): its icon and name for the window on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvato"));
    // Qt has taken its own options out of the arguments: whatever is left must be ours.
    if (auto strict = orvato::parseAppCommandLine(QCoreApplication::arguments()); strict.is_err()) {
        registry.reset();
        return usageError(strict.error());
    }
    orvato::ServiceRegistry::setGlobal(registry.get());
    // Native plug-ins beside the executable, then in the installed plug-in
    // folder; one that fails is logged and skipped.
    orvato::PluginLoader plugins;
    for (const QString &folder : orvato::PluginLoader::defaultFolders(QCoreApplication::applicationDirPath())) plugins.loadFrom(folder);

    orvato::chooseSceneRenderer();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QObject::connect(
        engine.get(), &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(3); }, Qt::QueuedConnection);
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvato/common_widgets/OrvatoApplication.qml")));
    int code = 3;
    if (!engine->rootObjects().isEmpty()) {
        if (auto *window = qobject_cast<QWindow *>(engine->rootObjects().first())) placeWindow(*window);
        registry->add<orvato::FileDialogs>(std::make_shared<orvato::QuickFileDialogs>(engine.get(), qobject_cast<QWindow *>(engine->rootObjects().first())));
        registry->add<orvato::ShareSheet>(std::make_shared<orvato::FolderShareSheet>());
        registry->add<orvato::UrlLauncher>(std::make_shared<orvato::DesktopUrlLauncher>());
        registry->add<orvato::InternetReachability>(std::make_shared<orvato::SystemReachability>());
        // Whatever the archive gathered while offline goes out first.
        registry->get<orvato::FleetService>().pushSoon();
        code = QGuiApplication::exec();
    }
    // The screens first, then the services they use, all while the application
    // object still exists: closing a link delivers its last results through it,
    // and a read still on the line is answered while its reader exists.
    engine.reset();
    orvato::ModbusWorker::deliverPending(std::chrono::seconds(5));
    orvato::ServiceRegistry::setGlobal(nullptr);
    registry.reset();
    return code;
}
