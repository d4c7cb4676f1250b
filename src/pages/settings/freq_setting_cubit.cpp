/*
 * Reads configuration word 1 into the published state, lets the technician edit it there, and
 * writes it back through one save step. Construction starts the read; the two edit methods change
 * only the state, so nothing reaches the board before a save.
 */
#include "pages/settings/freq_setting_cubit.h"

#include "repository/configuration_manager.h"

namespace orvato {

FreqSettingCubit::FreqSettingCubit(QObject *parent) : FreqSettingCubit(*ServiceRegistry::global(), parent) {}

FreqSettingCubit::FreqSettingCubit(ServiceRegistry &registry, QObject *parent) : SettingCubit(registry, parent) { retry(); }

void FreqSettingCubit::retry() {
    load(_state, service<ConfigurationManager>().readConfig1(), [](FreqSettingState &s, const Config1Data &word) {
        // One set jumper bit is enough to show the hardware choice: bits 1 and 0 give false, 0 and
        // 0 give true.
        s.switchEnabled = !word.isJpFreq1Enable() && !word.isJpFreq2Enable();
        s.hertzSetting = word.is60hz() ? 1 : 0;
    });
}

void FreqSettingCubit::onSpeedEnabled(bool value) {
    edit(_state, [value](FreqSettingState &s) { s.switchEnabled = value; });
}

void FreqSettingCubit::onSpeedSelected(int index) {
    edit(_state, [index](FreqSettingState &s) { s.hertzSetting = index; });
}

void FreqSettingCubit::onSave() { runSave(_state, buildSaveSteps()); }

QList<SaveStep> FreqSettingCubit::buildSaveSteps() {
    const bool software = state().switchEnabled;
    // Any index but 1 is saved as 50 Hz.
    const bool sixty = state().hertzSetting == 1;
    // Bit 22 is written also with the jumpers connected: it keeps the frequency read or chosen.
    return {changeConfig1Step(service<ConfigurationManager>(), [software, sixty](Config1Data word) {
        return word.copyWithJpFreq1Enable(!software).copyWithJpFreq2Enable(!software).copyWith60hz(sixty);
    })};
}

} // namespace orvato
