// The board steps of the settings' saves, written once. UI thread.
#pragma once

#include <QCoro/QCoroTask>

#include <functional>

#include "model/config_data.h"
#include "pages/save_sequence.h"

namespace orvato {

class ConfigurationManager;

// Read-modify-write of configuration word 1: the word is read again when the
// write's turn comes, so only the view's bits change.
SaveStep changeConfig1Step(ConfigurationManager &configuration, std::function<Config1Data(Config1Data)> change);

} // namespace orvato
