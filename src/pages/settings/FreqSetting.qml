pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// "FREQUENCY": the frequency jumpers, or 50 / 60 Hz chosen in software.
SettingFrame {
    id: root

    objectName: "FreqSetting"
    readonly property FreqSettingCubit cubit: FreqSettingCubit {}

    loading: root.cubit.state.loading
    loadError: root.cubit.state.loadError
    onRetry: root.cubit.retry()

    Question {
        Layout.fillWidth: true
        text: "Disconnect hardware frequency setting"
        value: root.cubit.state.switchEnabled
        onChanged: value => root.cubit.onSpeedEnabled(value)
    }
    SegmentedView {
        Layout.fillWidth: true
        visible: root.cubit.state.switchEnabled
        options: ["50 HZ", "60 HZ"]
        selectedIndex: root.cubit.state.hertzSetting
        onChanged: index => root.cubit.onSpeedSelected(index)
    }
    SaveButton {
        Layout.fillWidth: true
        visible: root.cubit.state.modified
        buttonState: root.cubit.state.saveButtonState
        onPressed: root.cubit.onSave()
    }
}
