// The board side of the V/F slope setting: the under-frequency threshold and
// the slope, as the board holds them. Free functions over the registry's
// services; UI thread.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "functional_programming_utils/result.h"
#include "model/board_serial.h"

namespace orvato {

class ServiceRegistry;

struct VfSlopeValues {
    double threshold = 0; // the share of the chart right of the knee
    double slope = 0;
};

// The board holds the threshold as the share of the chart right of the knee;
// the screen shows the knee's position in percent of the chart ("UFLO Percentage").
double ufloPositionFromThreshold(double threshold);
double thresholdFromUfloPosition(double position);

struct VfSlopeReadFailure {
    QString what; // the value that could not be read, as the log names it
    QString error;
    bool operator==(const VfSlopeReadFailure &) const = default;
};

// The threshold, then the slope; the first failure ends the reads.
QCoro::Task<Expected<VfSlopeValues, VfSlopeReadFailure>> readVfSlope(ServiceRegistry &registry);
// Both registers are written whatever the first write gave, so a refused
// threshold does not also leave the old slope; the threshold's failure is the
// one reported, being the first.
QCoro::Task<Expected<Unit, QString>> writeVfSlope(ServiceRegistry &registry, VfSlopeValues values, BoardSerial board);

} // namespace orvato
