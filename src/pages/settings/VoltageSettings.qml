pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// "VOLTAGE": the hardware voltage trimmer or the reference voltage in software.
TrimmerSettingView {
    id: root

    objectName: "VoltageSettings"
    readonly property VoltageSettingsCubit cubit: VoltageSettingsCubit {}

    loading: root.cubit.state.loading
    loadError: root.cubit.state.loadError
    trimmerEnabled: root.cubit.state.trimmerVoltageEnabled
    value: root.cubit.state.voltageValue
    modified: root.cubit.state.modified
    saveButtonState: root.cubit.state.saveButtonState
    askHardware: root.cubit.state.showHardwareSettingWarning
    trimmerTitle: "Set reference voltage"
    unit: "V"
    min: root.cubit.minVoltage
    max: root.cubit.maxVoltage
    questionTitle: "Hardware Voltage"
    questionMessage: "You might accidentally change the voltage settings.\nDo you want to proceed?"

    onRetry: root.cubit.retry()
    onTrimmerSwitched: enabled => root.cubit.setTrimmerVoltageEnabled(enabled)
    onMoved: value => root.cubit.onTrimmer(value)
    onSavePressed: root.cubit.saveWithWarnings()
    onConfirmed: root.cubit.save()
}
