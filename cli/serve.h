// orvato-cli serve: the simulated board as a Modbus slave until SIGINT or SIGTERM.
#pragma once

#include <QStringList>

#include <optional>

namespace orvato::cli {

// True when the command named after the global options is serve.
bool isServeCommand(const QStringList &arguments);

// Exit status: 0 stopped by a signal, 1 could not serve or the line was lost, 2 usage error.
int serve(const QStringList &arguments);

} // namespace orvato::cli
