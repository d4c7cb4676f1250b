/*
 * Runs one numeric setting from its description: the key or the constructor supplies it, _start
 * takes its range, and retry reads the board into the state. Edits change the state and mark what
 * was touched; buildSaveSteps turns those marks into board writes. The range must be set before
 * the read, because the value read is compared with it.
 */
#include "pages/settings/number_setting_cubit.h"

#include "repository/number_setting_access.h"
#include "utils/logging.h"

#include <QDebug>

namespace orvato {

NumberSettingCubit::NumberSettingCubit(QObject *parent) : SettingCubit(*ServiceRegistry::global(), parent) {}

NumberSettingCubit::NumberSettingCubit(ServiceRegistry &registry, const NumberSetting &setting, QObject *parent) : SettingCubit(registry, parent) {
    _start(setting);
}

void NumberSettingCubit::setKey(const QString &key) { takeSetting(_setting, numberSettings(), key); }

void NumberSettingCubit::componentComplete() {
    if (!_setting) qFatal("A number setting needs its key");
    _start(*_setting);
}

void NumberSettingCubit::_start(const NumberSetting &setting) {
    _setting = &setting;
    _range = numberSettingRange(registry(), setting);
    retry();
}

void NumberSettingCubit::retry() {
    if (!_setting) return;
    load(_state, readNumberSetting(registry(), *_setting), [this](NumberSettingState &s, const NumberSettingRead &read) {
        // Without a reported switch state the view shows the trimmer as disconnected; whether the
        // bits were mixed is remembered apart, for buildSaveSteps.
        s.trimmerEnabled = read.trimmerConnected.value_or(false);
        _trimmerMixed = read.trimmerMixed;
        s.value = read.value;
        s.outsideRange = !_range.contains(read.value);
    });
}

QString NumberSettingCubit::notice() const {
    if (!state().outsideRange) return QString();
    return QStringLiteral("The board holds %1, outside %2. It stays as it is unless you move the slider or type a value.")
        .arg(settingValueText(state().value, unit()), settingRangeText(min(), max(), unit()));
}

void NumberSettingCubit::onTrimmer(double value) {
    // A refused value leaves the state and the touched marks alone, so a later save does not write
    // it.
    if (!_range.contains(value)) {
        qCWarning(lcUi).noquote() << QStringLiteral("[%1] %2 refused: outside %3 to %4").arg(key()).arg(value).arg(_range.min).arg(_range.max);
        return;
    }
    markValueMoved();
    edit(_state, [value](NumberSettingState &s) {
        s.value = value;
        // Only a value inside the range gets this far, so the notice goes away with the first
        // accepted move.
        s.outsideRange = false;
    });
}

void NumberSettingCubit::setTrimmerEnabled(bool enabled) {
    if (!hasHardwareSwitch()) return;
    markTrimmerChanged();
    edit(_state, [enabled](NumberSettingState &s) { s.trimmerEnabled = enabled; });
}

void NumberSettingCubit::saveWithWarnings() {
    // Without a hardware switch there is nothing to reconnect, so the save runs without a
    // question.
    if (!hasHardwareSwitch()) {
        save();
        return;
    }
    SettingCubit::saveWithWarnings(_state, state().trimmerEnabled);
}

void NumberSettingCubit::save() { runSave(_state, buildSaveSteps()); }

QList<SaveStep> NumberSettingCubit::buildSaveSteps() {
    ServiceRegistry &services = registry();
    QList<SaveStep> steps;
    if (!_setting) return steps;
    const NumberSetting &setting = *_setting;
    // Only what the technician touched: a value or switch read from the board
    // is never written back.
    if (_valueMoved) {
        // The value is copied when the steps are built, so moving the slider during the save does
        // not alter what this step writes.
        const double value = state().value;
        steps << [&services, &setting, value](BoardSerial board) { return writeNumberSettingValue(services, setting, value, board); };
    }
    // A value saved from a mixed switch state is saved in software: the
    // switch's bits take the software pattern the view shows.
    const bool settleMixed = _valueMoved && _trimmerMixed && !state().trimmerEnabled;
    // Example: mixed bits, switch untouched, value moved: settleMixed is true and the save holds
    // two steps, the value first, then the switch with connected = false. With nothing touched the
    // list stays empty.
    if (_trimmerChanged || settleMixed) {
        const bool connected = state().trimmerEnabled;
        steps << [&services, &setting, connected](BoardSerial board) { return writeNumberSettingTrimmer(services, setting, connected, board); };
    }
    return steps;
}

} // namespace orvato
