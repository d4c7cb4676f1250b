// The board side of the stability setting: the KP, TI and TD registers read
// and written as one set. Free functions over the registry's services; UI thread.
#pragma once

#include <QCoro/QCoroTask>

#include "functional_programming_utils/result.h"

namespace orvato {

class ServiceRegistry;

struct StabilityValues {
    double kp = 0;
    double ti = 0;
    double td = 0;
};

// KP, TI, then TD; the first failure ends the reads.
QCoro::Task<Expected<StabilityValues, QString>> readStabilityValues(ServiceRegistry &registry);
// KP, TI, then TD; the first failure ends the writes.
QCoro::Task<Expected<Unit, QString>> writeStabilityValues(ServiceRegistry &registry, StabilityValues values);

} // namespace orvato
