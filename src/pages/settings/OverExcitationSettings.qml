pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// "OVER EXCITATION PROTECTION": the hardware trimmer or the limit in software.
TrimmerSettingView {
    id: root

    objectName: "OverExcitationSettings"
    readonly property OverExcitationSettingsCubit cubit: OverExcitationSettingsCubit {}

    loading: root.cubit.state.loading
    loadError: root.cubit.state.loadError
    trimmerEnabled: root.cubit.state.trimmerAmpEnabled
    value: root.cubit.state.ampProtectionValue
    modified: root.cubit.state.modified
    saveButtonState: root.cubit.state.saveButtonState
    askHardware: root.cubit.state.showHardwareSettingWarning
    trimmerTitle: "Set AMP protection"
    unit: "V"
    min: 0
    max: 110
    questionTitle: "Hardware Over Excitation"
    questionMessage: "You might accidentally change the over excitation settings.\nDo you want to proceed?"

    onRetry: root.cubit.retry()
    onTrimmerSwitched: enabled => root.cubit.setTrimmerAmpEnabled(enabled)
    onMoved: value => root.cubit.onTrimmer(value)
    onSavePressed: root.cubit.saveWithWarnings()
    onConfirmed: root.cubit.save()
}
