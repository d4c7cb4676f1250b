pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// "Status": every known flag of the status word as read when the dialog opened.
OrvatoSettingsDialog {
    id: root

    objectName: "StatusDialog"
    title: "Status"

    // Made with the dialog: every opening reads the status word afresh.
    readonly property StatusDialogViewModel viewModel: StatusDialogViewModel {}

    ConnectionPlaceholder {
        width: root.availableWidth
        implicitHeight: active ? list.implicitHeight + 24 : 260
        height: implicitHeight
        Column {
            id: list
            objectName: "statusRows"
            x: 24
            y: 12
            spacing: 10
            Repeater {
                model: root.viewModel.rows
                RowLayout {
                    id: row
                    required property string description
                    required property bool set
                    spacing: 12
                    Rectangle {
                        objectName: "statusIndicator"
                        width: 13
                        height: 13
                        radius: 6.5
                        color: row.set ? Theme.light : Theme.flagOff
                    }
                    Text {
                        text: row.description
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                    }
                }
            }
        }
    }
}
