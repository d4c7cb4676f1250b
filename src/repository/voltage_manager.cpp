/*
 * Keeps the two sensing bits of configuration word 2 and uses them to turn board values into volts
 * and back. The bits arrive through onConfig2(), called from the reads in initialize() and
 * ensureSensingKnown() and from the subscription that follows them. Voltage reads and writes first
 * await ensureSensingKnown() and give an error while the bits are unknown. The trimmer switch
 * lives in configuration word 1 and does not depend on the bits.
 */
#include "repository/voltage_manager.h"

#include "boards/board_configuration.h"
#include "utils/clock.h"

#include <QPointer>
#include "utils/service_registry.h"

namespace orvato {

VoltageManager::VoltageManager(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _repository(registry.get<BoardRepository>()), _clock(registry.get<Clock>()),
      _configurationManager(registry.get<ConfigurationManager>()), _voltageSensingConversion(_config.voltageConversionRate()) {}

QCoro::Task<void> VoltageManager::initialize() {
    // The number taken here identifies this run. A later initialize() or dispose() moves the
    // counter on, so a run that wakes from an await with an outdated number stops before it
    // touches the state or subscribes.
    const int generation = ++_generation;
    // Forgetting the pair makes a repeated initialize() read the bits afresh, since the loop below
    // runs only while they are unseen.
    _seenPair = false;
    _sensingStreamSubscription.cancel();
    for (int attempt = 0; attempt < 3 && !_seenPair; ++attempt) {
        // The first attempt starts at once; only the second and third wait, so the pauses add up
        // to one second at most.
        if (attempt > 0) co_await _clock.sleep(std::chrono::milliseconds(500));
        // The manager lives as long as the program; a dispose() meanwhile ends this one.
        if (generation != _generation) co_return;
        auto reading = _configurationManager.readConfig2();
        const auto first = co_await std::move(reading);
        if (generation != _generation) co_return;
        onConfig2(first);
    }
    // Still unknown: the word's poll below sets the bits when it first succeeds.
    _sensingStreamSubscription = _configurationManager.listenConfig2(this, [this](const ConfigurationManager::Config2Event &e) { onConfig2(e); });
}

QCoro::Task<bool> VoltageManager::ensureSensingKnown() {
    if (_seenPair) co_return true;
    // The manager may be destroyed while the read is pending, so it is checked before any member
    // is touched. On that path callers use only the static message.
    QPointer<VoltageManager> self(this);
    auto reading = _configurationManager.readConfig2();
    const auto word = co_await std::move(reading);
    if (!self) co_return false;
    onConfig2(word);
    co_return _seenPair;
}

QString VoltageManager::sensingUnknownMessage() {
    return QStringLiteral("The board's voltage sensing scale (configuration word 2) could not be read yet: no voltage is read or written until it is.");
}

// With both bits clear and a conversion of 0.5, a raw 230 becomes 460 and then 920. With both bits
// set the raw value is already in volts. The conversion must not be zero when gain is clear.
double VoltageManager::readCorrection(double raw, bool gain, bool winding, double conversion) {
    double v = raw;
    if (!gain) v /= conversion;
    if (!winding) v *= 2;
    return v;
}

void VoltageManager::dispose() {
    ++_generation;
    _sensingStreamSubscription.cancel();
}

void VoltageManager::onConfig2(const ConfigurationManager::Config2Event &event) {
    // A failed read leaves the last known bits in force.
    if (event.isError()) return;
    const bool gain = event.value().getSensingGain();
    const bool winding = event.value().getSensingWinding();
    if (_seenPair && gain == _sensingGain && winding == _sensingWinding) return;
    _seenPair = true;
    _sensingGain = gain;
    _sensingWinding = winding;
}

double VoltageManager::getVoltageValueReadCorrection(double raw) const {
    return readCorrection(raw, _sensingGain, _sensingWinding, _voltageSensingConversion);
}

// Exact inverse of readCorrection(): with both bits clear and a rate of 0.5, 920 volts becomes 460
// and then 230. A change to one conversion needs the matching change in the other.
double VoltageManager::getVoltageValueWriteCorrection(double volts) const {
    double v = volts;
    if (!_sensingGain) v *= _voltageSensingConversion;
    if (!_sensingWinding) v /= 2;
    return v;
}

// Both bits set give 150 to 405 volts; both clear give 110 to 300. Ask only once sensingKnown() is
// true, because the bits start out false.
double VoltageManager::minVoltage() const { return (_sensingGain ? 150.0 : 55.0) * (_sensingWinding ? 1 : 2); }

double VoltageManager::maxVoltage() const { return (_sensingGain ? 405.0 : 150.0) * (_sensingWinding ? 1 : 2); }

QCoro::Task<BoardResult<double>> VoltageManager::getVoltageValue() {
    auto knowing = ensureSensingKnown();
    if (!co_await std::move(knowing)) co_return boardError<double>(OrvatoError(sensingUnknownMessage()));
    auto reading = _repository.readLongWord(_config.trimmerVOLTRegisterAddress());
    const BoardResult<LongWord> word = co_await std::move(reading);
    // The correction is applied only to a word that was read; an error passes through unchanged.
    co_return word.map([this](const LongWord &w) { return getVoltageValueReadCorrection(w.toDouble()); });
}

QCoro::Task<BoardResult<Unit>> VoltageManager::setVoltageValue(double volts, BoardSerial board) {
    auto knowing = ensureSensingKnown();
    if (!co_await std::move(knowing)) co_return boardError<Unit>(OrvatoError(sensingUnknownMessage()));
    // The volts are converted with the bits just confirmed. They are not clamped here, so the
    // caller keeps them between minVoltage() and maxVoltage().
    auto writing = _repository.writeLongWord(_config.trimmerVOLTRegisterAddress(), LongWord::fromDouble(getVoltageValueWriteCorrection(volts)), board);
    co_return co_await std::move(writing);
}

QCoro::Task<BoardResult<bool>> VoltageManager::getVoltageEnabled() {
    auto reading = _configurationManager.readConfig1();
    const auto config = co_await std::move(reading);
    if (config.isError()) co_return boardError<bool>(OrvatoError(config.error()));
    co_return config.value().isTrimmerVoltEnable();
}

QCoro::Task<BoardResult<Unit>> VoltageManager::setVoltageEnabled(bool enabled, BoardSerial board) {
    // The change is handed over as a function on the word, so only the trimmer bit is named here
    // and the other settings come from the word it is given.
    auto changing = _configurationManager.changeConfig1([enabled](Config1Data word) { return word.copyWithTrimmerVoltEnable(enabled); }, board);
    const auto written = co_await std::move(changing);
    if (written.isError()) co_return boardError<Unit>(OrvatoError(written.error()));
    co_return Unit{};
}

} // namespace orvato
