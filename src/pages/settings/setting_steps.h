// The board steps of the settings' loads and saves, written once. UI thread.
#pragma once

#include <QCoro/QCoroTask>

#include <functional>

#include "model/config_data.h"
#include "pages/save_sequence.h"
#include "utils/errors.h"

namespace orvato {

class BoardRepository;
class ConfigurationManager;

// Board steps of the saves.
SaveStep writeFloatStep(BoardRepository &repository, int address, double value);
// Read-modify-write of configuration word 1: the word is read again right
// before it is written, so only the view's bits change.
SaveStep changeConfig1Step(ConfigurationManager &configuration, std::function<Config1Data(Config1Data)> change);
// A step from an engine call that reports a board error.
SaveStep boardStep(std::function<QCoro::Task<BoardResult<Unit>>()> call);

// A single-precision value of the loads.
QCoro::Task<Expected<double, QString>> readFloat(BoardRepository &repository, int address);

} // namespace orvato
