pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// "STABILITY": a preset chosen by its step, unless autotuning is in charge.
TrimmerSettingView {
    id: root

    objectName: "StabilitySetting"
    readonly property StabilitySettingsCubit cubit: StabilitySettingsCubit {}

    loading: root.cubit.state.loading
    loadError: root.cubit.state.loadError
    unavailable: root.cubit.state.autotuningEnabled
                 ? "Stability settings are not available when the autotuning feature is enabled.\nPlease disable autotuning to use this feature." : ""
    trimmerEnabled: root.cubit.state.trimmerStabEnabled
    value: root.cubit.state.stabValue
    modified: root.cubit.state.modified
    saveButtonState: root.cubit.state.saveButtonState
    askHardware: root.cubit.state.showHardwareSettingWarning
    trimmerTitle: "Set STAB"
    unit: ""
    min: root.cubit.firstStep
    max: root.cubit.lastStep
    divisions: root.cubit.divisions
    notice: root.cubit.state.customValues !== ""
            ? "The board holds custom values (" + root.cubit.state.customValues + ") that match no preset. They stay as they are unless you move the slider."
            : ""
    questionTitle: "Hardware Stability"
    questionMessage: "You might accidentally change the stability settings.\nDo you want to proceed?"

    onRetry: root.cubit.retry()
    onTrimmerSwitched: enabled => root.cubit.setTrimmerStabEnabled(enabled)
    onMoved: value => root.cubit.onTrimmer(value)
    onSavePressed: root.cubit.saveWithWarnings()
    onConfirmed: root.cubit.save()
}
