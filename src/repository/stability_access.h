// The board side of the stability setting: the KP, TI and TD registers read
// and written as one set. Free functions over the registry's services; UI thread.
#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

#include "functional_programming_utils/result.h"
#include "model/board_serial.h"
#include "model/stability_config.h"

namespace orvato {

class ServiceRegistry;

// KP, TI, then TD, as a preset without a step; the first failure ends the reads.
QCoro::Task<Expected<StabilityConfig, QString>> readStabilityValues(ServiceRegistry &registry);
// The preset's KP, TI, then TD; the first failure ends the writes.
QCoro::Task<Expected<Unit, QString>> writeStabilityValues(ServiceRegistry &registry, StabilityConfig preset, BoardSerial board);

// The step of the first preset holding kp, ti and td (each within 0.0001);
// none when no preset does.
std::optional<double> matchingPresetStep(const QList<StabilityConfig> &configs, double kp, double ti, double td);
// "KP 3.2, TI 0.5, TD 0.01": the board's own values, as the screen names them.
QString stabilityValuesText(const StabilityConfig &values);

// What the stability screen opens on.
struct StabilityRead {
    bool autotuning = false; // autotuning is in charge
    bool trimmer = false;    // the hardware stability trimmer is connected
    std::optional<double> step; // the preset the board holds; none: custom values
    double kp = 0, ti = 0, td = 0;
};
// Whether autotuning is in charge, configuration word 1, then KP, TI and TD
// matched against the installed presets; needs at least one preset.
QCoro::Task<Expected<StabilityRead, QString>> readStabilitySettings(ServiceRegistry &registry);

} // namespace orvato
