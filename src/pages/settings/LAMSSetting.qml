pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// "LOAD ACCEPTANCE MODULE SYSTEM": LAMS on or off; saving disconnects the hardware switch.
SettingFrame {
    id: root

    objectName: "LAMSSetting"
    readonly property LAMSSettingViewModel viewModel: LAMSSettingViewModel {}

    loading: !root.viewModel.ready || root.viewModel.loading
    loadError: root.viewModel.loadError
    onRetry: root.viewModel.syncValues()

    Question {
        Layout.fillWidth: true
        text: "Activate LAMs"
        value: root.viewModel.lamSwitchEnabled
        onChanged: value => root.viewModel.setLamSwitchEnabled(value)
    }
    SaveButton {
        Layout.fillWidth: true
        visible: root.viewModel.modified
        buttonState: root.viewModel.buttonState
        onPressed: root.viewModel.onSave()
    }
}
