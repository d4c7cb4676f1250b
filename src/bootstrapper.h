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
};

// Reads --assets, --simulate and --form-factor; anything else is left for the caller.
// An error text for a malformed option.
Result<StartupOptions> parseStartupOptions(const QStringList &arguments);

// Creates and registers the services. clock defaults to real time.
Result<std::unique_ptr<ServiceRegistry>> setup(const StartupOptions &options, std::shared_ptr<Clock> clock = nullptr);

} // namespace orvato
