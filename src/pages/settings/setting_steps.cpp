/*
 * Wraps a change of configuration word 1 as a save step; the step refers to configuration, which
 * must outlive it.
 */
#include "pages/settings/setting_steps.h"

#include "repository/configuration_manager.h"

namespace orvato {

SaveStep changeConfig1Step(ConfigurationManager &configuration, std::function<Config1Data(Config1Data)> change) {
    return [&configuration, change = std::move(change)](BoardSerial board) { return configuration.changeConfig1(change, board); };
}

} // namespace orvato
