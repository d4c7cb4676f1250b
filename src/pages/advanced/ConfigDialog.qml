pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvato

// The content of a configuration bit dialog: one check box per described bit
// of configuration word 1 or 2 over the word as read. Save writes the whole
// word once and asks the host to close without waiting for the write; a word
// that could not be read shows why, with Retry, and offers no Save.
Item {
    id: root

    objectName: "ConfigDialog"
    property int configurationNumber: 1
    // Save was pressed: the host closes the dialog; the write goes on.
    signal closeRequested()
    // Bits toggled and not saved: the host asks before closing drops them.
    readonly property bool unsaved: frame.unsaved

    // Made with the dialog: every opening reads the word afresh.
    readonly property ConfigDialogViewModel viewModel: ConfigDialogViewModel {
        configurationNumber: root.configurationNumber
    }

    width: root.parent ? root.parent.width : root.implicitWidth
    implicitWidth: 480
    implicitHeight: frame.implicitHeight + 40

    SettingFrame {
        id: frame
        x: 24
        y: 20
        width: root.width - 48
        loading: root.viewModel.isLoading
        loadError: root.viewModel.loadError
        unsaved: root.viewModel.unsaved
        onRetry: root.viewModel.retry()

        ListView {
            id: flags
            objectName: "configFlags"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(flags.contentHeight, 440)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.viewModel.list
            ScrollBar.vertical: OrvatoScrollbar {}
            delegate: RowLayout {
                id: flag
                required property int bitIndex
                required property string description
                required property bool checked
                objectName: "configFlag"
                width: flags.width
                spacing: 4
                CheckBox {
                    id: box
                    objectName: "configFlagBox"
                    Material.accent: Theme.dark
                    checked: flag.checked
                    onToggled: root.viewModel.setValue(flag.bitIndex, box.checked)
                }
                Item {
                    id: descriptionCell
                    Layout.fillWidth: true
                    implicitHeight: descriptionText.implicitHeight
                    clip: true
                    Text {
                        id: descriptionText
                        anchors.verticalCenter: parent.verticalCenter
                        text: flag.description
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        color: Theme.text
                    }
                    // A description too long for the row fades out at its end.
                    Rectangle {
                        anchors.right: parent.right
                        width: 32
                        height: descriptionCell.height
                        visible: descriptionText.implicitWidth > descriptionCell.width
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "transparent" }
                            GradientStop { position: 1; color: Theme.surface }
                        }
                    }
                }
            }
        }
        SaveButton {
            Layout.fillWidth: true
            buttonState: SaveButtonState.READY
            onPressed: {
                root.viewModel.onSave();
                root.closeRequested();
            }
        }
    }
}
