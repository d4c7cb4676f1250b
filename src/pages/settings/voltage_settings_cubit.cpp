/*
 * Loads the trimmer switch and the voltage through VoltageManager into one published state,
 * applies the user's edits to it and turns it into two board steps on save. The reading coroutine
 * hands over a record only when both reads succeeded, so a new switch value is never combined with
 * an old voltage. Saving works on values copied from the state when the steps are built.
 */
#include "pages/settings/voltage_settings_cubit.h"

#include "repository/voltage_manager.h"

namespace orvato {

namespace {

struct VoltageRead {
    bool trimmerEnabled;
    double volts;
};

// The manager is held by reference across both waits, so it must outlive the coroutine.
QCoro::Task<Expected<VoltageRead, QString>> readVoltageSettings(VoltageManager &manager) {
    using R = Expected<VoltageRead, QString>;
    auto readingSwitch = manager.getVoltageEnabled();
    const auto enabled = co_await std::move(readingSwitch);
    // A failed switch read ends the task before the voltage is requested, and its error text
    // becomes the result.
    if (enabled.isError()) co_return R(std::unexpect, enabled.error().toString());
    auto readingValue = manager.getVoltageValue();
    const auto volts = co_await std::move(readingValue);
    if (volts.isError()) co_return R(std::unexpect, volts.error().toString());
    co_return VoltageRead{enabled.value(), volts.value()};
}

} // namespace

VoltageSettingsCubit::VoltageSettingsCubit(QObject *parent) : VoltageSettingsCubit(*ServiceRegistry::global(), parent) {}

VoltageSettingsCubit::VoltageSettingsCubit(ServiceRegistry &registry, QObject *parent)
    : SettingCubit(registry, parent), _voltageManager(service<VoltageManager>()) {
    retry();
}

double VoltageSettingsCubit::minVoltage() const { return _voltageManager.minVoltage(); }
double VoltageSettingsCubit::maxVoltage() const { return _voltageManager.maxVoltage(); }

void VoltageSettingsCubit::retry() {
    load(_state, readVoltageSettings(_voltageManager), [](VoltageSettingsState &s, const VoltageRead &read) {
        s.trimmerVoltageEnabled = read.trimmerEnabled;
        s.voltageValue = read.volts;
    });
}

void VoltageSettingsCubit::onTrimmer(double value) {
    edit(_state, [value](VoltageSettingsState &s) { s.voltageValue = value; });
}

void VoltageSettingsCubit::setTrimmerVoltageEnabled(bool enabled) {
    // Set on each call, even when the switch gets the value it already had, and before the state
    // is edited.
    _trimmerChanged = true;
    edit(_state, [enabled](VoltageSettingsState &s) { s.trimmerVoltageEnabled = enabled; });
}

// Passes the switch as it stands in the state, so an edit not yet saved counts.
void VoltageSettingsCubit::saveWithWarnings() { SettingCubit::saveWithWarnings(_state, state().trimmerVoltageEnabled); }

void VoltageSettingsCubit::save() { runSave(_state, buildSaveSteps()); }

QList<SaveStep> VoltageSettingsCubit::buildSaveSteps() {
    VoltageManager &manager = _voltageManager;
    // Copied here and captured by value below, so edits made after the steps are built do not
    // reach the board with this save.
    const double volts = state().voltageValue;
    const bool trimmer = state().trimmerVoltageEnabled;
    // The set point is written whatever the switch says.
    return {boardStep([&manager, volts] { return manager.setVoltageValue(volts); }),
            boardStep([&manager, trimmer] { return manager.setVoltageEnabled(trimmer); })};
}

} // namespace orvato
