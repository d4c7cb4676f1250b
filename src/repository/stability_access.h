// The board side of the stability setting: the KP, TI and TD registers read
// and written as one set. Free functions over the registry's services; UI thread.
#pragma once

#include <QCoro/QCoroTask>

#include "functional_programming_utils/result.h"
#include "model/stability_config.h"

namespace orvato {

class ServiceRegistry;

// KP, TI, then TD, as a preset without a step; the first failure ends the reads.
QCoro::Task<Expected<StabilityConfig, QString>> readStabilityValues(ServiceRegistry &registry);
// The preset's KP, TI, then TD; the first failure ends the writes.
QCoro::Task<Expected<Unit, QString>> writeStabilityValues(ServiceRegistry &registry, StabilityConfig preset);

} // namespace orvato
