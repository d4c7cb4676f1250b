/*
 * Translates between the units a user sees and the raw register value of a number setting, and
 * operates its trimmer switch in configuration word 1. The setting's description drives it all: a
 * member pointer gives the address, and a flag chooses between a fixed scale and the voltage
 * manager's correction. For settings that follow the sensing scale, the sensing bits must be known
 * before any conversion, so reads and writes secure them first.
 */
#include "repository/number_setting_access.h"

#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "repository/configuration_manager.h"
#include "repository/voltage_manager.h"
#include "utils/service_registry.h"

namespace orvato {

namespace {

// With a fixed scale of 0.5, a raw 50 is shown as 25; toRegister divides, turning 25 back into 50,
// so the scale must not be zero.
double toShown(ServiceRegistry &registry, const NumberSetting &setting, double raw) {
    return setting.followsSensingScale ? registry.get<VoltageManager>().getVoltageValueReadCorrection(raw) : raw * setting.scale;
}

double toRegister(ServiceRegistry &registry, const NumberSetting &setting, double shown) {
    return setting.followsSensingScale ? registry.get<VoltageManager>().getVoltageValueWriteCorrection(shown) : shown / setting.scale;
}

int addressOf(ServiceRegistry &registry, const NumberSetting &setting) { return numberSettingAddress(registry.get<BoardConfiguration>(), setting); }

} // namespace

int numberSettingAddress(const BoardConfiguration &config, const NumberSetting &setting) { return (config.*setting.registerAddress)(); }

NumberRange numberSettingRange(ServiceRegistry &registry, const NumberSetting &setting) {
    if (!setting.followsSensingScale) return {setting.min, setting.max};
    // Does not ask for the sensing bits as reading and writing do, so the limits may differ from
    // one call to the next.
    const auto &voltage = registry.get<VoltageManager>();
    return {voltage.minVoltage(), voltage.maxVoltage()};
}

// The registry and the setting are held by reference across suspensions, so both must outlive the
// returned task. The first step that fails ends the read with its message, and no partial result
// is returned.
QCoro::Task<Expected<NumberSettingRead, QString>> readNumberSetting(ServiceRegistry &registry, const NumberSetting &setting) {
    using R = Expected<NumberSettingRead, QString>;
    NumberSettingRead read;
    if (setting.trimmer) {
        auto readingWord = registry.get<ConfigurationManager>().readConfig1();
        const auto word = co_await std::move(readingWord);
        if (word.isError()) co_return R(std::unexpect, word.error());
        read.trimmerConnected = (word.value().*setting.trimmer->isConnected)();
        // Switching the trimmer off in a copy of the word shows whether its bits already had the
        // software pattern: if the copy differs from the word read, they did not. Nothing is
        // written to the board.
        read.trimmerMixed = !*read.trimmerConnected && (word.value().*setting.trimmer->connect)(false).word() != word.value().word();
    }
    // A voltage only with the board's own sensing bits: never another board's or a default.
    if (setting.followsSensingScale) {
        auto knowing = registry.get<VoltageManager>().ensureSensingKnown();
        if (!co_await std::move(knowing)) co_return R(std::unexpect, VoltageManager::sensingUnknownMessage());
    }
    auto readingValue = registry.get<BoardRepository>().readLongWord(addressOf(registry, setting));
    const auto value = co_await std::move(readingValue);
    if (value.isError()) co_return R(std::unexpect, value.error().message());
    read.value = toShown(registry, setting, value.value().toDouble());
    co_return read;
}

// The value is converted and sent without a range check; testing it against numberSettingRange is
// left to the caller.
QCoro::Task<Expected<Unit, QString>> writeNumberSettingValue(ServiceRegistry &registry, const NumberSetting &setting, double shown, BoardSerial board) {
    if (setting.followsSensingScale) {
        auto knowing = registry.get<VoltageManager>().ensureSensingKnown();
        if (!co_await std::move(knowing)) co_return Expected<Unit, QString>(std::unexpect, VoltageManager::sensingUnknownMessage());
    }
    auto writing = registry.get<BoardRepository>().writeLongWord(addressOf(registry, setting), LongWord::fromDouble(toRegister(registry, setting, shown)), board);
    const auto written = co_await std::move(writing);
    if (written.isError()) co_return Expected<Unit, QString>(std::unexpect, written.error().message());
    co_return Unit{};
}

QCoro::Task<Expected<Unit, QString>> writeNumberSettingTrimmer(ServiceRegistry &registry, const NumberSetting &setting, bool connected, BoardSerial board) {
    // A setting without a switch succeeds at once, with no bus traffic.
    if (!setting.trimmer) co_return Unit{};
    // The member pointer is copied so that the lambda needs no reference to the setting.
    const auto connect = setting.trimmer->connect;
    auto changing = registry.get<ConfigurationManager>().changeConfig1([connect, connected](Config1Data word) { return (word.*connect)(connected); }, board);
    co_return co_await std::move(changing);
}

} // namespace orvato
