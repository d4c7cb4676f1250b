#include "pages/settings/autotuning_setting_cubit.h"

namespace orvato {

namespace {

} // namespace

AutotuningSettingCubit::AutotuningSettingCubit(QObject *parent) : AutotuningSettingCubit(*ServiceRegistry::global(), parent) {}

AutotuningSettingCubit::AutotuningSettingCubit(ServiceRegistry &registry, QObject *parent) : SettingCubit(registry, parent) { retry(); }

void AutotuningSettingCubit::retry() {
    load(_state, readAutotuningSettings(service<AutotuningManager>()), [](AutotuningSettingState &s, const AutotuningRead &read) {
        s.hwEnabled = read.state.hwEnabled;
        s.swEnabled = read.state.swEnabled;
        s.autotuningValue = read.size;
        s.showCustomSettingsWarning = !read.size.has_value();
    });
}

void AutotuningSettingCubit::setHwEnabled(bool value) {
    _hwSettingsChanged = true;
    markTrimmerChanged();
    edit(_state, [value](AutotuningSettingState &s) { s.hwEnabled = value; });
}

void AutotuningSettingCubit::setSwEnabled(bool value) {
    _swSettingsChanged = true;
    markTrimmerChanged();
    edit(_state, [value](AutotuningSettingState &s) { s.swEnabled = value; });
}

void AutotuningSettingCubit::setAutotuningValue(AlternatorSize size) {
    markValueMoved();
    edit(_state, [size](AutotuningSettingState &s) { s.autotuningValue = size; });
}

void AutotuningSettingCubit::selectSize(int index) {
    if (index >= 0 && index <= int(AlternatorSize::large)) setAutotuningValue(AlternatorSize(index));
}

void AutotuningSettingCubit::saveWithWarnings() {
    _state.update([](AutotuningSettingState &s) {
        s.showHardwareSettingWarning = false;
        s.showSoftwareSettingWarning = false;
    });
    if (_hwSettingsChanged && state().hwEnabled)
        _state.update([](AutotuningSettingState &s) { s.showHardwareSettingWarning = true; });
    else if (_swSettingsChanged && !state().swEnabled)
        _state.update([](AutotuningSettingState &s) { s.showSoftwareSettingWarning = true; });
    else
        save();
}

void AutotuningSettingCubit::save() { runSave(_state, buildSaveSteps()); }

void AutotuningSettingCubit::onSaved() {
    _hwSettingsChanged = false;
    _swSettingsChanged = false;
}

QList<SaveStep> AutotuningSettingCubit::buildSaveSteps() {
    AutotuningManager &manager = service<AutotuningManager>();
    const auto s = state();
    QList<SaveStep> steps;
    // The bits only when a switch was touched: the jumper and the software
    // bit the board holds are never written back unasked.
    if (_trimmerChanged) steps << [&manager, s](BoardSerial board) { return manager.setAutotuningEnabled(s.hwEnabled, s.swEnabled, board); };
    // The size shown is the one autotuning chose; the requested size is
    // written only when the technician picked one, where the picker is shown
    // (software autotuning on, the jumper not in charge). A request waiting
    // for the board's restart is otherwise left alone.
    if (_valueMoved && s.autotuningValue && s.swEnabled && !s.hwEnabled) {
        const AlternatorSize size = *s.autotuningValue;
        steps << [&manager, size](BoardSerial board) { return manager.writeAutotuningSetting(size, board); };
    }
    return steps;
}

} // namespace orvato
