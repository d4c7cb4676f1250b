#include "repository/stability_access.h"

#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "utils/service_registry.h"

#include <array>

namespace orvato {

namespace {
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
    co_return StabilityConfig{0, values[0], values[1], values[2]};
}

QCoro::Task<Expected<Unit, QString>> writeStabilityValues(ServiceRegistry &registry, StabilityConfig preset) {
    auto &repository = registry.get<BoardRepository>();
    const auto addresses = addressesOf(registry.get<BoardConfiguration>());
    const std::array<double, 3> written{preset.kp, preset.ti, preset.td};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        auto writing = repository.writeLongWord(addresses[i], LongWord::fromDouble(written[i]));
        const auto done = co_await std::move(writing);
        if (done.isError()) co_return Expected<Unit, QString>(std::unexpect, done.error().message());
    }
    co_return Unit{};
}

} // namespace orvato
