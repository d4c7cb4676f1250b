/*
 * Reads and writes the autotuning settings and combines them into one answer on whether autotuning
 * is in charge. The alternator size travels as a number in its own register, the enable bits go
 * through the configuration manager, and the activity flag comes from the status word. The free
 * functions at the end chain these reads one at a time, and the order of their error checks
 * decides which failures reach the caller. Nothing is cached, so each call asks again.
 */
#include "repository/autotuning_manager.h"

#include "boards/board_configuration.h"
#include "utils/parsing.h"
#include "utils/service_registry.h"

#include <QDebug>

namespace orvato {

double alternatorSizeValue(AlternatorSize size) {
    switch (size) {
    case AlternatorSize::small: return 10.0;
    case AlternatorSize::medium: return 5.0;
    case AlternatorSize::large: return 3.0;
    }
    // Reached only by a value outside the enumeration.
    return 0.0;
}

AutotuningManager::AutotuningManager(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _repository(registry.get<BoardRepository>()),
      _configurationManager(registry.get<ConfigurationManager>()) {}

// Compares approximately, since the number comes from a stored word and need not match the
// constant exactly. A value near 5.0 gives medium; the sizes are tried from small to large and the
// first match wins.
std::optional<AlternatorSize> AutotuningManager::sizeOf(double value) {
    for (AlternatorSize size : {AlternatorSize::small, AlternatorSize::medium, AlternatorSize::large})
        if (isApproximatelyEqualTo(value, alternatorSizeValue(size))) return size;
    return std::nullopt;
}

QCoro::Task<Expected<std::optional<AlternatorSize>, QString>> AutotuningManager::readAutotuningSetting() {
    auto reading = _repository.readLongWord(_config.autotuningFinalSettingRegisterAddress());
    const auto word = co_await std::move(reading);
    // Two outcomes stay apart here: a failed read is an error, while a word that matches no size
    // is a success holding nullopt.
    co_return word.map([](const LongWord &w) { return sizeOf(w.toDouble()); }).mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Expected<Unit, QString>> AutotuningManager::writeAutotuningSetting(AlternatorSize size, BoardSerial board) {
    // The write goes to a different configured address than the one the setting is read from, and
    // it names the board it is meant for.
    auto writing = _repository.writeLongWord(_config.autotuningWriteRegisterAddress(), LongWord::fromDouble(alternatorSizeValue(size)), board);
    const auto written = co_await std::move(writing);
    co_return written.mapError([](const OrvatoError &e) { return e.message(); });
}

// Passes a function over the current word instead of a finished word, so only the two enable bits
// are changed in what the manager hands over. Asking for true and true stores the hardware bit set
// and the software bit clear.
QCoro::Task<Expected<Unit, QString>> AutotuningManager::setAutotuningEnabled(bool hwEnabled, bool swEnabled, BoardSerial board) {
    // With the hardware jumper in charge the software bit is always cleared.
    auto changing = _configurationManager.changeConfig1(
        [hwEnabled, swEnabled](Config1Data word) { return word.copyWithJpAutotuningEn(hwEnabled).copyWithAutotuning(hwEnabled ? false : swEnabled); }, board);
    co_return co_await std::move(changing);
}

QCoro::Task<Expected<AutotuningState, QString>> AutotuningManager::getAutotuningState() {
    auto reading = _configurationManager.readConfig1();
    const auto config = co_await std::move(reading);
    // Both bits come from a single read, so they describe the same moment.
    co_return config.map([](const Config1Data &c) { return AutotuningState{c.isJpAutotuningEn(), c.isAutotuning()}; });
}

// Keeps the repository's error type instead of reducing it to text, so callers take the message
// themselves.
QCoro::Task<BoardResult<bool>> AutotuningManager::getActiveStatus() {
    auto reading = _repository.readLongWord(_config.statusRegisterAddress());
    const auto word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return w.getBit(23); });
}

QCoro::Task<Expected<AutotuningRead, QString>> readAutotuningSettings(AutotuningManager &manager) {
    using R = Expected<AutotuningRead, QString>;
    auto readingState = manager.getAutotuningState();
    const auto state = co_await std::move(readingState);
    if (state.isError()) co_return R(std::unexpect, state.error());
    auto readingSize = manager.readAutotuningSetting();
    const auto size = co_await std::move(readingSize);
    // A custom size is not an error and passes this check as nullopt.
    if (size.isError()) co_return R(std::unexpect, size.error());
    co_return AutotuningRead{state.value(), size.value()};
}

QCoro::Task<Expected<bool, QString>> autotuningInCharge(AutotuningManager &manager) {
    using R = Expected<bool, QString>;
    auto readingActive = manager.getActiveStatus();
    // A failure here is not returned yet: whether it matters depends on the enable bits read next.
    const auto active = co_await std::move(readingActive);
    auto readingState = manager.getAutotuningState();
    const auto state = co_await std::move(readingState);
    if (state.isError()) co_return R(std::unexpect, QStringLiteral("Whether autotuning is in charge could not be read: ") + state.error());
    // The status word decides only with the jumper in charge.
    if (state.value().hwEnabled && !state.value().swEnabled && active.isError())
        co_return R(std::unexpect, QStringLiteral("Whether autotuning is in charge could not be read: ") + active.error().message());
    // An unread status counts as inactive. That cannot alter the answer, because past the check
    // above either software autotuning is on or the hardware bit is off. The log line below then
    // also shows false for an unread status.
    const bool isActive = active.isSuccess() && active.value();
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    qDebug().noquote() << QStringLiteral("autotuning state: hwEnabled: %1, swEnabled: %2").arg(flag(state.value().hwEnabled), flag(state.value().swEnabled));
    qDebug().noquote() << QStringLiteral("autotuning active: ") + flag(isActive);
    // With only the hardware bit set the status decides; with neither bit set the answer is false
    // even if the status says active.
    co_return state.value().swEnabled || (isActive && state.value().hwEnabled);
}

} // namespace orvato
