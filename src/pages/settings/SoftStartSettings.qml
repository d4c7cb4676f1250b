pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// "SOFT START": the intensity of the start-up ramp; no hardware switch, no question.
TrimmerSettingView {
    id: root

    objectName: "SoftStartSettings"
    readonly property SoftStartSettingsCubit cubit: SoftStartSettingsCubit {}

    hasHardwareSwitch: false
    loading: root.cubit.state.loading
    loadError: root.cubit.state.loadError
    value: root.cubit.state.softStartValue
    modified: root.cubit.state.modified
    saveButtonState: root.cubit.state.saveButtonState
    trimmerTitle: "Soft start intensity"
    unit: ""
    min: 1
    max: 100

    onRetry: root.cubit.retry()
    onMoved: value => root.cubit.onTrimmer(value)
    onSavePressed: root.cubit.save()
}
