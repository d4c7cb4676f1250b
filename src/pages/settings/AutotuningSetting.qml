pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// "AUTOTUNING": the hardware jumper, software autotuning and the alternator size.
SettingFrame {
    id: root

    objectName: "AutotuningSetting"
    readonly property AutotuningSettingCubit cubit: AutotuningSettingCubit {}
    // Shown from the first read on, also after a size is chosen.
    readonly property bool customSetting: root.cubit.state.showCustomSettingsWarning

    loading: root.cubit.state.loading
    unsaved: root.cubit.state.modified
        && (root.cubit.state.saveButtonState === SaveButtonState.READY || root.cubit.state.saveButtonState === SaveButtonState.ERROR)
    loadError: root.cubit.state.loadError
    onRetry: root.cubit.retry()

    MessageBox {
        Layout.fillWidth: true
        type: MessageBox.Type.Warning
        text: "Changes in the autotuning settings will require a restart of the alternator to be applied."
    }
    MessageBox {
        objectName: "customSetting"
        Layout.fillWidth: true
        visible: root.customSetting
        type: MessageBox.Type.Warning
        text: "Custom autotuning setting detected"
    }
    Question {
        Layout.fillWidth: true
        text: "Disconnect hardware autotuning?"
        value: !root.cubit.state.hwEnabled
        onChanged: value => root.cubit.setHwEnabled(!value)
    }
    Question {
        Layout.fillWidth: true
        visible: !root.cubit.state.hwEnabled
        text: "Enable software autotuning?"
        value: root.cubit.state.swEnabled
        onChanged: value => root.cubit.setSwEnabled(value)
    }
    Text {
        visible: !root.cubit.state.hwEnabled && root.cubit.state.swEnabled
        text: "Current setting:"
        font.pixelSize: 15
        color: Theme.text
    }
    SegmentedView {
        Layout.fillWidth: true
        visible: !root.cubit.state.hwEnabled && root.cubit.state.swEnabled
        options: ["Small", "Medium", "Large"]
        selectedIndex: root.cubit.state.sizeIndex
        onChanged: index => root.cubit.selectSize(index)
    }
    SaveButton {
        Layout.fillWidth: true
        visible: root.cubit.state.modified
        buttonState: root.cubit.state.saveButtonState
        onPressed: root.cubit.saveWithWarnings()
    }
    ConfirmOnFlag {
        flag: root.cubit.state.showHardwareSettingWarning
        title: "Hardware Autotuning"
        message: "You might accidentally change the autotuning settings.\nDo you want to proceed?"
        onConfirmed: root.cubit.save()
    }
    ConfirmOnFlag {
        flag: root.cubit.state.showSoftwareSettingWarning
        title: "Software Autotuning"
        message: "You are going to use the STABILITY configuration.\nDo you want to proceed?"
        onConfirmed: root.cubit.save()
    }
}
