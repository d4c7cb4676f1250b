pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// "DROOP / PARALLEL": the hardware droop trimmer or the droop in software.
TrimmerSettingView {
    id: root

    objectName: "DroopSettings"
    readonly property DroopSettingsCubit cubit: DroopSettingsCubit {}

    loading: root.cubit.state.loading
    loadError: root.cubit.state.loadError
    trimmerEnabled: root.cubit.state.trimmerDroopEnabled
    value: root.cubit.state.droopValue
    modified: root.cubit.state.modified
    saveButtonState: root.cubit.state.saveButtonState
    askHardware: root.cubit.state.showHardwareSettingWarning
    trimmerTitle: "Set DROOP"
    unit: ""
    min: 0
    max: 100
    questionTitle: "Hardware DROOP / Parallel"
    questionMessage: "You might accidentally change the DROOP / Parallel settings.\nDo you want to proceed?"

    onRetry: root.cubit.retry()
    onTrimmerSwitched: enabled => root.cubit.setTrimmerDroopEnabled(enabled)
    onMoved: value => root.cubit.onTrimmer(value)
    onSavePressed: root.cubit.saveWithWarnings()
    onConfirmed: root.cubit.save()
}
