#include "repository/voltage_manager.h"

#include "boards/board_configuration.h"
#include "utils/service_registry.h"

namespace orvato {

VoltageManager::VoltageManager(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _repository(registry.get<BoardRepository>()),
      _configurationManager(registry.get<ConfigurationManager>()), _voltageSensingConversion(_config.voltageConversionRate()) {}

QCoro::Task<void> VoltageManager::initialize() {
    const int generation = ++_generation;
    _seenPair = false;
    _sensingStreamSubscription.cancel();
    auto reading = _configurationManager.readConfig2();
    const auto first = co_await std::move(reading);
    // The manager lives as long as the program; a dispose() meanwhile ends this one.
    if (generation != _generation) co_return;
    onConfig2(first);
    _sensingStreamSubscription = _configurationManager.listenConfig2(this, [this](const ConfigurationManager::Config2Event &e) { onConfig2(e); });
}

void VoltageManager::dispose() {
    ++_generation;
    _sensingStreamSubscription.cancel();
}

void VoltageManager::onConfig2(const ConfigurationManager::Config2Event &event) {
    if (event.isError()) return;
    const bool gain = event.value().getSensingGain();
    const bool winding = event.value().getSensingWinding();
    if (_seenPair && gain == _sensingGain && winding == _sensingWinding) return;
    _seenPair = true;
    _sensingGain = gain;
    _sensingWinding = winding;
}

double VoltageManager::getVoltageValueReadCorrection(double raw) const {
    double v = raw;
    if (!_sensingGain) v /= _voltageSensingConversion;
    if (!_sensingWinding) v *= 2;
    return v;
}

double VoltageManager::getVoltageValueWriteCorrection(double volts) const {
    double v = volts;
    if (!_sensingGain) v *= _voltageSensingConversion;
    if (!_sensingWinding) v /= 2;
    return v;
}

double VoltageManager::minVoltage() const { return (_sensingGain ? 150.0 : 55.0) * (_sensingWinding ? 1 : 2); }

double VoltageManager::maxVoltage() const { return (_sensingGain ? 405.0 : 150.0) * (_sensingWinding ? 1 : 2); }

QCoro::Task<BoardResult<double>> VoltageManager::getVoltageValue() {
    auto reading = _repository.readLongWord(_config.trimmerVOLTRegisterAddress());
    const BoardResult<LongWord> word = co_await std::move(reading);
    co_return word.map([this](const LongWord &w) { return getVoltageValueReadCorrection(w.toDouble()); });
}

QCoro::Task<BoardResult<Unit>> VoltageManager::setVoltageValue(double volts) {
    auto writing = _repository.writeLongWord(_config.trimmerVOLTRegisterAddress(), LongWord::fromDouble(getVoltageValueWriteCorrection(volts)));
    co_return co_await std::move(writing);
}

QCoro::Task<BoardResult<bool>> VoltageManager::getVoltageEnabled() {
    auto reading = _configurationManager.readConfig1();
    const auto config = co_await std::move(reading);
    if (config.isError()) co_return boardError<bool>(OrvatoError(config.error()));
    co_return config.value().isTrimmerVoltEnable();
}

QCoro::Task<BoardResult<Unit>> VoltageManager::setVoltageEnabled(bool enabled) {
    auto changing = _configurationManager.changeConfig1([enabled](Config1Data word) { return word.copyWithTrimmerVoltEnable(enabled); });
    const auto written = co_await std::move(changing);
    if (written.isError()) co_return boardError<Unit>(OrvatoError(written.error()));
    co_return Unit{};
}

} // namespace orvato
