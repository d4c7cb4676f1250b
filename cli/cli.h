// orvato-cli: the engine from the command line, for scripting and end-of-line checks.
#pragma once

#include <QStringList>

#include <QCoro/QCoroTask>

namespace orvato::cli {

// Exit status: 0 success, 1 board or link failure (message on standard error), 2 usage error.
QCoro::Task<int> run(QStringList arguments);

// Whether the command draws text with Qt's fonts (the report), which needs a
// QGuiApplication rather than a QCoreApplication.
bool drawsText(const QStringList &arguments);

} // namespace orvato::cli
