/*
 * Converts the under-frequency threshold between the board's share and the screen's percent
 * position, and moves the threshold and slope between the board and VfSlopeValues. Both coroutines
 * take the repository and the register addresses from the registry, then await one register access
 * before starting the next. Reading stops at the first failure, while writing tries both registers
 * before it looks at either result.
 */
#include "repository/vf_slope_access.h"

#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "utils/service_registry.h"

namespace orvato {

// A share of 0.35 gives position 65, and the inverse below turns 65 back into 0.35. Neither clamps
// its input.
double ufloPositionFromThreshold(double threshold) { return 100 - threshold * 100; }

double thresholdFromUfloPosition(double position) { return (100 - position) / 100; }

QCoro::Task<Expected<VfSlopeValues, VfSlopeReadFailure>> readVfSlope(ServiceRegistry &registry) {
    using R = Expected<VfSlopeValues, VfSlopeReadFailure>;
    auto &repository = registry.get<BoardRepository>();
    const auto &config = registry.get<BoardConfiguration>();
    auto readingThreshold = repository.readLongWord(config.underFrequencyThresholdRegisterAddress());
    const auto threshold = co_await std::move(readingThreshold);
    // Returning here means the slope register is never asked for, and the failure carries the name
    // of the value that was lost.
    if (threshold.isError()) co_return R(std::unexpect, VfSlopeReadFailure{QStringLiteral("ufloPercentagePosition"), threshold.error().message()});
    auto readingSlope = repository.readLongWord(config.normalVFSlopeRegisterAddress());
    const auto slope = co_await std::move(readingSlope);
    if (slope.isError()) co_return R(std::unexpect, VfSlopeReadFailure{QStringLiteral("slopeAngularCoefficient"), slope.error().message()});
    co_return VfSlopeValues{threshold.value().toDouble(), slope.value().toDouble()};
}

QCoro::Task<Expected<Unit, QString>> writeVfSlope(ServiceRegistry &registry, VfSlopeValues values, BoardSerial board) {
    auto &repository = registry.get<BoardRepository>();
    const auto &config = registry.get<BoardConfiguration>();
    auto writingThreshold = repository.writeLongWord(config.underFrequencyThresholdRegisterAddress(), LongWord::fromDouble(values.threshold), board);
    // The result is only kept for now; testing it here would skip the slope write.
    const auto thresholdWritten = co_await std::move(writingThreshold);
    auto writingSlope = repository.writeLongWord(config.normalVFSlopeRegisterAddress(), LongWord::fromDouble(values.slope), board);
    const auto slopeWritten = co_await std::move(writingSlope);
    // When both writes fail, only this message reaches the caller.
    if (thresholdWritten.isError()) co_return Expected<Unit, QString>(std::unexpect, thresholdWritten.error().message());
    if (slopeWritten.isError()) co_return Expected<Unit, QString>(std::unexpect, slopeWritten.error().message());
    co_return Unit{};
}

} // namespace orvato
