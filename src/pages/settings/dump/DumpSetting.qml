pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// "SAVE / LOAD SETTINGS": save the board's registers as a file, or load one;
// a load lists what it would change and writes only after Confirm. Progress
// and the outcome on one centred status line.
ColumnLayout {
    id: root

    objectName: "DumpSetting"
    readonly property DumpSettingViewModel viewModel: DumpSettingViewModel {}
    Component.onDestruction: root.viewModel.close()

    spacing: 12

    // While the link is tried again nothing is read from or written to the board.
    readonly property bool boardAway: AppCubit.state.reconnecting

    Loading {
        Layout.alignment: Qt.AlignHCenter
        visible: !root.viewModel.ready
    }
    MessageBox {
        objectName: "boardAway"
        Layout.fillWidth: true
        visible: root.boardAway
        type: MessageBox.Type.Error
        text: "The board is away: reconnecting…"
    }
    OrvatoButton {
        objectName: "saveSettings"
        visible: root.viewModel.ready
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Platform.desktop ? Theme.dumpButtonWidth : -1
        Layout.fillWidth: !Platform.desktop
        text: "Save current settings"
        iconGlyph: Icons.download
        enabled: root.viewModel.phase === DumpSettingViewModel.Idle && !root.boardAway
        onClicked: root.viewModel.save()
    }
    OrvatoButton {
        objectName: "loadSettings"
        visible: root.viewModel.ready
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Platform.desktop ? Theme.dumpButtonWidth : -1
        Layout.fillWidth: !Platform.desktop
        text: "Load settings"
        iconGlyph: Icons.upload
        enabled: root.viewModel.phase === DumpSettingViewModel.Idle && !root.boardAway
        onClicked: root.viewModel.loadDump()
    }
    Text {
        objectName: "dumpStatus"
        visible: root.viewModel.ready && text !== ""
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.viewModel.message
        textFormat: Text.PlainText
        font.pixelSize: 15
        color: root.viewModel.failures.length > 0 || text.toLowerCase().indexOf("error") >= 0 ? Theme.error : Theme.text
    }
    Repeater {
        model: root.viewModel.failures
        Text {
            id: failure
            required property string modelData
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: failure.modelData
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Theme.error
        }
    }
    DumpChanges {
        objectName: "dumpChanges"
        visible: root.viewModel.awaitingConfirmation
        Layout.fillWidth: true
        viewModel: root.viewModel
    }
}
