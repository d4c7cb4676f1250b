#include "pages/settings/autotuning_setting_cubit.h"

namespace orvato {

namespace {

QCoro::Task<Expected<Unit, QString>> writeAutotuning(AutotuningManager &manager, bool hwEnabled, bool swEnabled, std::optional<AlternatorSize> size) {
    auto enabling = manager.setAutotuningEnabled(hwEnabled, swEnabled);
    const auto enabled = co_await std::move(enabling);
    if (enabled.isError()) co_return enabled;
    // Without a chosen size (the board holds a custom value) the size is left as it is.
    if (!swEnabled || !size) co_return Unit{};
    auto writing = manager.writeAutotuningSetting(*size);
    co_return co_await std::move(writing);
}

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
    edit(_state, [value](AutotuningSettingState &s) { s.hwEnabled = value; });
}

void AutotuningSettingCubit::setSwEnabled(bool value) {
    _swSettingsChanged = true;
    edit(_state, [value](AutotuningSettingState &s) { s.swEnabled = value; });
}

void AutotuningSettingCubit::setAutotuningValue(AlternatorSize size) {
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

void AutotuningSettingCubit::save() {
    _hwSettingsChanged = false;
    _swSettingsChanged = false;
    runSave(_state, buildSaveSteps());
}

QList<SaveStep> AutotuningSettingCubit::buildSaveSteps() {
    AutotuningManager &manager = service<AutotuningManager>();
    const auto s = state();
    return {[&manager, s] { return writeAutotuning(manager, s.hwEnabled, s.swEnabled, s.autotuningValue); }};
}

} // namespace orvato
