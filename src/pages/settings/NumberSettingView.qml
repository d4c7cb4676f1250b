pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// The view of every one-number setting (voltage, droop / parallel,
// over-excitation, soft start), all of it from its holder: title, unit,
// range, switch and question.
TrimmerSettingView {
    id: root

    required property NumberSettingCubit cubit

    loading: root.cubit.state.loading
    loadError: root.cubit.state.loadError
    hasHardwareSwitch: root.cubit.hasHardwareSwitch
    trimmerEnabled: root.cubit.state.trimmerEnabled
    value: root.cubit.state.value
    modified: root.cubit.state.modified
    saveButtonState: root.cubit.state.saveButtonState
    askHardware: root.cubit.state.showHardwareSettingWarning
    trimmerTitle: root.cubit.title
    unit: root.cubit.unit
    min: root.cubit.min
    max: root.cubit.max
    step: root.cubit.step
    notice: root.cubit.notice
    questionTitle: root.cubit.questionTitle
    questionMessage: root.cubit.questionMessage

    onRetry: root.cubit.retry()
    onTrimmerSwitched: enabled => root.cubit.setTrimmerEnabled(enabled)
    onMoved: value => root.cubit.onTrimmer(value)
    onSavePressed: root.cubit.saveWithWarnings()
    onConfirmed: root.cubit.save()
}
