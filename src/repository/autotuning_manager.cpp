#include "repository/autotuning_manager.h"

#include "boards/board_configuration.h"
#include "utils/parsing.h"
#include "utils/service_registry.h"

namespace orvato {

double alternatorSizeValue(AlternatorSize size) {
    switch (size) {
    case AlternatorSize::small: return 10.0;
    case AlternatorSize::medium: return 5.0;
    case AlternatorSize::large: return 3.0;
    }
    return 0.0;
}

AutotuningManager::AutotuningManager(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _repository(registry.get<BoardRepository>()),
      _configurationManager(registry.get<ConfigurationManager>()) {}

std::optional<AlternatorSize> AutotuningManager::sizeOf(double value) {
    for (AlternatorSize size : {AlternatorSize::small, AlternatorSize::medium, AlternatorSize::large})
        if (isApproximatelyEqualTo(value, alternatorSizeValue(size))) return size;
    return std::nullopt;
}

QCoro::Task<Expected<std::optional<AlternatorSize>, QString>> AutotuningManager::readAutotuningSetting() {
    auto reading = _repository.readLongWord(_config.autotuningFinalSettingRegisterAddress());
    const auto word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return sizeOf(w.toDouble()); }).mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Expected<Unit, QString>> AutotuningManager::writeAutotuningSetting(AlternatorSize size) {
    auto writing = _repository.writeLongWord(_config.autotuningWriteRegisterAddress(), LongWord::fromDouble(alternatorSizeValue(size)));
    const auto written = co_await std::move(writing);
    co_return written.mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Expected<Unit, QString>> AutotuningManager::setAutotuningEnabled(bool hwEnabled, bool swEnabled) {
    // With the hardware jumper in charge the software bit is always cleared.
    auto changing = _configurationManager.changeConfig1(
        [hwEnabled, swEnabled](Config1Data word) { return word.copyWithJpAutotuningEn(hwEnabled).copyWithAutotuning(hwEnabled ? false : swEnabled); });
    co_return co_await std::move(changing);
}

QCoro::Task<Expected<AutotuningState, QString>> AutotuningManager::getAutotuningState() {
    auto reading = _configurationManager.readConfig1();
    const auto config = co_await std::move(reading);
    co_return config.map([](const Config1Data &c) { return AutotuningState{c.isJpAutotuningEn(), c.isAutotuning()}; });
}

QCoro::Task<BoardResult<bool>> AutotuningManager::getActiveStatus() {
    auto reading = _repository.readLongWord(_config.statusRegisterAddress());
    const auto word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return w.getBit(23); });
}

} // namespace orvato
