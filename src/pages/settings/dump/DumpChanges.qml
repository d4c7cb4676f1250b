pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The registers a load would change, each with the board's value and the
// file's, and the technician's answer: Cancel writes nothing, Confirm writes
// exactly these registers.
ColumnLayout {
    id: root

    required property DumpSettingViewModel viewModel
    readonly property int rowHeight: 52

    spacing: 8

    Text {
        Layout.fillWidth: true
        text: "Register: value on the board  \u2192  value in the file"
        elide: Text.ElideRight
        font.pixelSize: 13
        color: Theme.grey
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.headingRule
    }
    ListView {
        id: list
        objectName: "dumpChangeRows"
        Layout.fillWidth: true
        // At most six rows at once; more scroll.
        Layout.preferredHeight: Math.min(list.contentHeight, root.rowHeight * 6)
        clip: true
        interactive: list.contentHeight > list.height
        boundsBehavior: Flickable.StopAtBounds
        model: root.viewModel.changes
        delegate: ColumnLayout {
            id: row
            required property int address
            required property string description
            required property string boardValue
            required property string fileValue
            width: list.width
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                spacing: 8
                Text {
                    text: String(row.address)
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.text
                }
                // The register map may be a site's own file: its text is shown as it is.
                Text {
                    Layout.fillWidth: true
                    text: row.description
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: Theme.text
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.bottomMargin: 6
                text: row.boardValue + "  \u2192  " + row.fileValue
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Theme.dark
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.divider
            }
        }
    }
    Text {
        objectName: "dumpSummary"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.viewModel.summary
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: Theme.text
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: !Platform.desktop
        spacing: 12
        OrvatoButton {
            objectName: "cancelLoad"
            Layout.fillWidth: true
            Layout.preferredWidth: Platform.desktop ? 160 : -1
            dark: true
            text: "Cancel"
            onClicked: root.viewModel.cancelLoad()
        }
        OrvatoButton {
            objectName: "confirmLoad"
            Layout.fillWidth: true
            Layout.preferredWidth: Platform.desktop ? 160 : -1
            text: "Confirm"
            onClicked: root.viewModel.confirmLoad()
        }
    }
}
