/*
 * Runs a switch and its optional choice in configuration word 1 from a SwitchSetting description,
 * which supplies the functions that read and change the bits. A QML object gets its description
 * through setKey() and reads the board in componentComplete(); the other constructor has it from
 * the start and reads at once. Until a description is set, reading, choosing and saving do
 * nothing.
 */
#include "pages/settings/switch_setting_cubit.h"

#include "repository/configuration_manager.h"

#include <QDebug>

namespace orvato {

SwitchSettingCubit::SwitchSettingCubit(QObject *parent) : SettingCubit(*ServiceRegistry::global(), parent) {}

SwitchSettingCubit::SwitchSettingCubit(ServiceRegistry &registry, const SwitchSetting &setting, QObject *parent)
    : SettingCubit(registry, parent), _setting(&setting) {
    retry();
}

void SwitchSettingCubit::setKey(const QString &key) { takeSetting(_setting, switchSettings(), key); }

void SwitchSettingCubit::componentComplete() {
    if (!_setting) qFatal("A switch setting needs its key");
    retry();
}

void SwitchSettingCubit::retry() {
    if (!_setting) return;
    const SwitchSetting &setting = *_setting;
    // The callback keeps a reference to the description, and the cubit only a pointer, so the
    // description must outlive both.
    load(_state, service<ConfigurationManager>().readConfig1(), [&setting](SwitchSettingState &s, const Config1Data &word) {
        s.on = setting.isOn(word);
        s.choice = setting.choiceOf ? setting.choiceOf(word) : 0;
    });
}

void SwitchSettingCubit::setOn(bool on) {
    markTrimmerChanged();
    edit(_state, [on](SwitchSettingState &s) { s.on = on; });
}

void SwitchSettingCubit::choose(int choice) {
    // With two choices, 0 and 1 pass. A refused index returns before the mark, so it does not
    // count as an edit.
    if (!_setting || choice < 0 || choice >= _setting->choices.size()) return;
    markValueMoved();
    edit(_state, [choice](SwitchSettingState &s) { s.choice = choice; });
}

void SwitchSettingCubit::save() {
    if (!_setting) return;
    runSave(_state, buildSaveSteps(), _setting->outcomeShown);
}

QList<SaveStep> SwitchSettingCubit::buildSaveSteps() {
    if (!_setting || (!_trimmerChanged && !_valueMoved)) return {};
    const SwitchSetting &setting = *_setting;
    // Only the bits of what was touched; the rest of the word as the board holds it then.
    const std::optional<bool> on = _trimmerChanged ? std::optional<bool>(state().on) : std::nullopt;
    const std::optional<int> choice = _valueMoved && setting.choose ? std::optional<int>(state().choice) : std::nullopt;
    // Both changes go into one step: the choice is applied to the word the switch has already
    // changed, so neither overwrites the other. An untouched part stays empty and its bits are
    // left alone.
    return {changeConfig1Step(service<ConfigurationManager>(), [&setting, on, choice](Config1Data word) {
        if (on) word = setting.turn(word, *on);
        if (choice) word = setting.choose(word, *choice);
        return word;
    })};
}

} // namespace orvato
