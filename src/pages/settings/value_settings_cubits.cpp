/*
 * Reads and writes three slider settings, each kept in a float register of its own, two of them
 * paired with a switch in configuration word 1. Each retry() loads the board's values into the
 * state, converting or limiting them for the slider; the handlers edit that state only, and
 * buildSaveSteps() turns it into writes when save() runs. The register addresses come from the
 * board configuration at each read and save. The droop and over-excitation settings share one
 * combined read.
 */
#include "pages/settings/value_settings_cubits.h"

#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "repository/configuration_manager.h"

#include <algorithm>

namespace orvato {

namespace {

// Carries both halves of the read together, so a state is filled from a complete pair or not at
// all.
struct TrimmerRead {
    Config1Data word;
    double value; // as the register holds it
};

// Configuration word 1, then the value register.
QCoro::Task<Expected<TrimmerRead, QString>> readWordAndValue(ConfigurationManager &configuration, BoardRepository &repository, int address) {
    using R = Expected<TrimmerRead, QString>;
    auto readingWord = configuration.readConfig1();
    const auto word = co_await std::move(readingWord);
    // A failed word ends the read here, with its own error, before the register is asked for.
    if (word.isError()) co_return R(std::unexpect, word.error());
    auto readingValue = readFloat(repository, address);
    const auto value = co_await std::move(readingValue);
    if (value.isError()) co_return R(std::unexpect, value.error());
    co_return TrimmerRead{word.value(), value.value()};
}

// True for just one of the eight combinations of the three bits. Any other, even a mixed one,
// shows the switch as off. It must stay the counterpart of the bits written in
// DroopSettingsCubit::buildSaveSteps().
bool droopTrimmer(const Config1Data &word) { return !word.isTrimmerDroopEnable() && !word.isDroopSwitchEnable() && word.isDroopEnable(); }

} // namespace

// Droop / parallel

DroopSettingsCubit::DroopSettingsCubit(QObject *parent) : DroopSettingsCubit(*ServiceRegistry::global(), parent) {}

// retry() is virtual, but called from a constructor it runs this class's own version.
DroopSettingsCubit::DroopSettingsCubit(ServiceRegistry &registry, QObject *parent) : SettingCubit(registry, parent) { retry(); }

void DroopSettingsCubit::retry() {
    const int address = service<BoardConfiguration>().trimmerDROOPRegisterAddress();
    load(_state, readWordAndValue(service<ConfigurationManager>(), service<BoardRepository>(), address), [](DroopSettingsState &s, const TrimmerRead &read) {
        s.trimmerDroopEnabled = droopTrimmer(read.word);
        // The register holds a fraction and the slider a percentage: 0.05 is shown as 5.
        // buildSaveSteps() divides by the same 100.
        s.droopValue = read.value * 100;
    });
}

// The value is kept as the slider gives it, with no limit applied here.
void DroopSettingsCubit::onTrimmer(double value) {
    edit(_state, [value](DroopSettingsState &s) { s.droopValue = value; });
}

void DroopSettingsCubit::setTrimmerDroopEnabled(bool enabled) {
    _trimmerChanged = true;
    edit(_state, [enabled](DroopSettingsState &s) { s.trimmerDroopEnabled = enabled; });
}

void DroopSettingsCubit::saveWithWarnings() { SettingCubit::saveWithWarnings(_state, state().trimmerDroopEnabled); }

void DroopSettingsCubit::save() { runSave(_state, buildSaveSteps()); }

QList<SaveStep> DroopSettingsCubit::buildSaveSteps() {
    const bool trimmer = state().trimmerDroopEnabled;
    // Both writes are built whichever control was touched, the register first. A droop of 5 goes
    // out as 0.05.
    return {writeFloatStep(service<BoardRepository>(), service<BoardConfiguration>().trimmerDROOPRegisterAddress(), state().droopValue / 100),
            changeConfig1Step(service<ConfigurationManager>(), [trimmer](Config1Data word) {
                // The hardware droop trimmer is three bits that move together.
                return word.copyWithTrimmerDroopEnable(!trimmer).copyWithDroopSwitchEnable(!trimmer).copyWithDroopEnable(trimmer);
            })};
}

// Over-excitation

OverExcitationSettingsCubit::OverExcitationSettingsCubit(QObject *parent) : OverExcitationSettingsCubit(*ServiceRegistry::global(), parent) {}

OverExcitationSettingsCubit::OverExcitationSettingsCubit(ServiceRegistry &registry, QObject *parent) : SettingCubit(registry, parent) { retry(); }

void OverExcitationSettingsCubit::retry() {
    const int address = service<BoardConfiguration>().trimmerAMPRegisterAddress();
    load(_state, readWordAndValue(service<ConfigurationManager>(), service<BoardRepository>(), address),
         [](OverExcitationSettingsState &s, const TrimmerRead &read) {
             s.trimmerAmpEnabled = read.word.isTrimmerAmpEnable();
             // A register holding 130 is shown as 110, and a negative one as 0. The number is not
             // scaled, unlike droop.
             s.ampProtectionValue = std::clamp(read.value, 0.0, 110.0);
         });
}

void OverExcitationSettingsCubit::onTrimmer(double value) {
    edit(_state, [value](OverExcitationSettingsState &s) { s.ampProtectionValue = value; });
}

void OverExcitationSettingsCubit::setTrimmerAmpEnabled(bool enabled) {
    _trimmerChanged = true;
    edit(_state, [enabled](OverExcitationSettingsState &s) { s.trimmerAmpEnabled = enabled; });
}

void OverExcitationSettingsCubit::saveWithWarnings() { SettingCubit::saveWithWarnings(_state, state().trimmerAmpEnabled); }

void OverExcitationSettingsCubit::save() { runSave(_state, buildSaveSteps()); }

QList<SaveStep> OverExcitationSettingsCubit::buildSaveSteps() {
    const bool trimmer = state().trimmerAmpEnabled;
    // Writes the number in the state, so a reading limited by retry() goes back as the limited
    // value. The word step changes the one trimmer bit in the word it is handed.
    return {writeFloatStep(service<BoardRepository>(), service<BoardConfiguration>().trimmerAMPRegisterAddress(), state().ampProtectionValue),
            changeConfig1Step(service<ConfigurationManager>(), [trimmer](Config1Data word) { return word.copyWithTrimmerAmpEnable(trimmer); })};
}

// Soft start

SoftStartSettingsCubit::SoftStartSettingsCubit(QObject *parent) : SoftStartSettingsCubit(*ServiceRegistry::global(), parent) {}

SoftStartSettingsCubit::SoftStartSettingsCubit(ServiceRegistry &registry, QObject *parent) : SettingCubit(registry, parent) { retry(); }

void SoftStartSettingsCubit::retry() {
    const int address = service<BoardConfiguration>().startupSetpointMaxRateRegisterAddress();
    // Only the register is read, as no switch belongs to this setting. A stored 0.2 is shown as 1
    // and a stored 250 as 100.
    load(_state, readFloat(service<BoardRepository>(), address),
         [](SoftStartSettingsState &s, double value) { s.softStartValue = std::clamp(value, 1.0, 100.0); });
}

void SoftStartSettingsCubit::onTrimmer(double value) {
    edit(_state, [value](SoftStartSettingsState &s) { s.softStartValue = value; });
}

void SoftStartSettingsCubit::save() { runSave(_state, buildSaveSteps()); }

QList<SaveStep> SoftStartSettingsCubit::buildSaveSteps() {
    // The single step captures the slider's value at this moment; later moves need another save.
    return {writeFloatStep(service<BoardRepository>(), service<BoardConfiguration>().startupSetpointMaxRateRegisterAddress(), state().softStartValue)};
}

} // namespace orvato
