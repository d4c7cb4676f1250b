// orvato-cli entry point: wires the command line to the engine.
#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include "cli.h"

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvato"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvato"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVATO_VERSION));
    return QCoro::waitFor(orvato::cli::run(QCoreApplication::arguments()));
}
