// Start-up: loads every configuration file and creates the services, in a fixed
// order, into one registry. Runs once on the UI thread before any window exists.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "functional_programming_utils/result.h"
#include "repository/data_source/board_data_source.h"
#include "utils/link_settings.h"
#include "utils/service_registry.h"

namespace orvato {

class FleetService;

class Clock;
class SessionStore;

struct StartupOptions {
    std::optional<QString> assetsDir; // --assets DIR: read configuration from a folder
    bool forceSimulate = false;       // --simulate: use the simulated board this run
    QString formFactor;               // --form-factor mobile|desktop (empty: by platform)
    std::optional<LinkSettings> linkSettings; // where the links look for the board (default: LinkSettings::load())
    // Makes the data sources in place of the real transports (tests, tools).
    std::function<std::shared_ptr<BoardDataSource>(DataSourceType)> dataSourceFactory;
    // Keeps the recorded sessions in place of the store on disk (tests, tools).
    std::shared_ptr<SessionStore> sessionStore;
    // The system-wide settings file (none: systemSettingsPath(), which tests leave alone with "").
    std::optional<QString> systemSettingsFile;
    // The company's fleet archive in place of the one FLEET_URL names (tests, tools).
    std::shared_ptr<FleetService> fleet;
};

// What the window's command line asks for.
struct AppCommandLine {
    StartupOptions startup;
    bool help = false;    // -h, --help: the usage, then stop
    bool version = false; // --version: the name and version, then stop
};

// Before the application object exists, Qt's own options (-platform, -reverse,
// ...) are still among the arguments: lenient leaves what it does not know for
// the strict reading of what the application object has left.
enum class OptionCheck { lenient, strict };

// Reads --assets DIR, --simulate, --form-factor mobile|desktop, --help and
// --version. An error text naming the option for a malformed line; strict also
// refuses an unknown option and any argument that is not an option.
Result<AppCommandLine> parseAppCommandLine(const QStringList &arguments, OptionCheck check = OptionCheck::strict);

// The window's usage text, one option a line.
QString appUsage();

// Creates and registers the services. clock defaults to real time.
Result<std::unique_ptr<ServiceRegistry>> setup(const StartupOptions &options, std::shared_ptr<Clock> clock = nullptr);

} // namespace orvato
