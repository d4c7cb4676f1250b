// orvato-cli entry point: wires the command line to the engine.
#include <QCoreApplication>
#include <QGuiApplication>

#include <QCoro/QCoroTask>

#include <memory>

#include "cli.h"
#include "utils/program_version.h"

int main(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // The report's text needs Qt's fonts, which come with a GUI application; on
    // the offscreen platform, since the command line never opens a window.
    std::unique_ptr<QCoreApplication> app;
    if (orvato::cli::drawsText(arguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Orvato"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvato"));
    QCoreApplication::setApplicationVersion(orvato::programVersion());
    // Our own copy of the arguments: a GUI application takes some for itself
    // ("--session" is its session-management option), and they are ours.
    return QCoro::waitFor(orvato::cli::run(arguments));
}
