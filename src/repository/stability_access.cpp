/*
 * Moves the three stability values between the board and a StabilityConfig, and matches them to
 * the installed presets. Reads and writes go one register at a time, each awaited before the next
 * begins. readStabilitySettings builds on readStabilityValues and matchingPresetStep to gather
 * what the screen needs. The registry is held by reference across the awaits, so it must outlive
 * each task.
 */
#include "repository/stability_access.h"

#include "boards/board_configuration.h"
#include "repository/autotuning_manager.h"
#include "repository/board_repository.h"
#include "repository/configuration_manager.h"
#include "utils/formatter.h"
#include "utils/parsing.h"
#include "utils/service_registry.h"

#include <array>

namespace orvato {

namespace {
// The order is a contract: the read and the write below pair index 0 with KP, 1 with TI and 2 with
// TD.
std::array<int, 3> addressesOf(const BoardConfiguration &config) {
    return {config.kpRegisterAddress(), config.tiRegisterAddress(), config.tdRegisterAddress()};
}
} // namespace

QCoro::Task<Expected<StabilityConfig, QString>> readStabilityValues(ServiceRegistry &registry) {
    using R = Expected<StabilityConfig, QString>;
    auto &repository = registry.get<BoardRepository>();
    std::array<double, 3> values{};
    const auto addresses = addressesOf(registry.get<BoardConfiguration>());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        auto reading = repository.readLongWord(addresses[i]);
        const auto word = co_await std::move(reading);
        if (word.isError()) co_return R(std::unexpect, word.error().message());
        values[i] = word.value().toDouble();
    }
    // The step of 0 is a placeholder, since the registers hold no step; matchingPresetStep finds
    // the real one.
    co_return StabilityConfig{0, values[0], values[1], values[2]};
}

// There is no rollback: if the TI write fails, the board keeps the new KP beside its old TI and
// TD. The preset is taken by value so that it lives in the coroutine across the awaits.
QCoro::Task<Expected<Unit, QString>> writeStabilityValues(ServiceRegistry &registry, StabilityConfig preset, BoardSerial board) {
    auto &repository = registry.get<BoardRepository>();
    const auto addresses = addressesOf(registry.get<BoardConfiguration>());
    const std::array<double, 3> written{preset.kp, preset.ti, preset.td};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        auto writing = repository.writeLongWord(addresses[i], LongWord::fromDouble(written[i]), board);
        const auto done = co_await std::move(writing);
        if (done.isError()) co_return Expected<Unit, QString>(std::unexpect, done.error().message());
    }
    co_return Unit{};
}

std::optional<double> matchingPresetStep(const QList<StabilityConfig> &configs, double kp, double ti, double td) {
    // Compared with a tolerance, as a value may change slightly on its way through a register: a
    // KP read as 3.20001 still matches a preset's 3.2. All three must match, and the earliest
    // preset in the list wins.
    for (const StabilityConfig &c : configs)
        if (isApproximatelyEqualTo(c.kp, kp) && isApproximatelyEqualTo(c.ti, ti) && isApproximatelyEqualTo(c.td, td)) return c.step;
    return std::nullopt;
}

QString stabilityValuesText(const StabilityConfig &values) {
    return QStringLiteral("KP %1, TI %2, TD %3").arg(OrvatoFormatter::format(values.kp), OrvatoFormatter::format(values.ti), OrvatoFormatter::format(values.td));
}

QCoro::Task<Expected<StabilityRead, QString>> readStabilitySettings(ServiceRegistry &registry) {
    using R = Expected<StabilityRead, QString>;
    const QList<StabilityConfig> configs = registry.get<BoardConfiguration>().stabilityConfigs();
    // Checked before anything is asked of the board, so an empty list fails without any register
    // traffic.
    if (configs.isEmpty()) co_return R(std::unexpect, QStringLiteral("no stability presets are installed"));
    auto deciding = autotuningInCharge(registry.get<AutotuningManager>());
    const auto inCharge = co_await std::move(deciding);
    if (inCharge.isError()) co_return R(std::unexpect, inCharge.error());
    const bool autotuning = inCharge.value();
    auto readingWord = registry.get<ConfigurationManager>().readConfig1();
    const auto word = co_await std::move(readingWord);
    if (word.isError()) co_return R(std::unexpect, word.error());
    auto readingValues = readStabilityValues(registry);
    const auto values = co_await std::move(readingValues);
    if (values.isError()) co_return R(std::unexpect, values.error());
    const StabilityConfig &v = values.value();
    // The values are reported even when autotuning is in charge, and an empty step is a valid
    // result here, not an error.
    co_return StabilityRead{autotuning, word.value().isTrimmerStabEnable(), matchingPresetStep(configs, v.kp, v.ti, v.td), v.kp, v.ti, v.td};
}

} // namespace orvato
