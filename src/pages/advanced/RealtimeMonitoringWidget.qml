pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// "Value to monitor": the four registers from the typed address, each decoded
// by its data type, refreshed after every read; or why they cannot be shown.
ColumnLayout {
    id: root

    objectName: "RealtimeMonitoringWidget"
    // Made with the view: its polling ends when the view goes.
    readonly property RealtimeMonitoringCubit cubit: RealtimeMonitoringCubit {}
    // Held untyped: the tooling of Qt 6.4 knows Qt.inputMethod only as a QObject.
    readonly property var inputMethod: Qt.inputMethod
    readonly property bool keyboardOpen: root.inputMethod.keyboardRectangle.height > 0

    spacing: 8
    Component.onDestruction: root.cubit.close()

    // One cell of the table: a thin border shared with its neighbours.
    component Cell: Rectangle {
        id: cell
        property alias text: label.text
        property bool heading: false
        property bool centred: false

        Layout.fillWidth: true
        Layout.preferredWidth: 1 // both columns equally wide
        Layout.fillHeight: true // a wrapped neighbour makes the whole row taller
        implicitHeight: label.implicitHeight + 16
        color: "transparent"
        border.color: Theme.text
        border.width: 1
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.fill: parent
            anchors.margins: 8
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: cell.centred ? Text.AlignHCenter : Text.AlignLeft
            wrapMode: Text.Wrap
            font.pixelSize: 15
            font.bold: cell.heading
            color: Theme.text
        }
    }

    Text {
        text: "Value to monitor"
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
    }
    OrvatoTextField {
        id: field
        objectName: "monitorAddress"
        Layout.fillWidth: true
        placeholderText: "Insert value"
        inputMethodHints: Qt.ImhPreferNumbers
        onTextChanged: root.cubit.setAddressToMonitor(field.text)
    }
    ColumnLayout {
        objectName: "monitorTable"
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: root.cubit.rows.count > 0
        spacing: -1 // neighbours share one border line
        RowLayout {
            Layout.fillWidth: true
            spacing: -1
            Cell {
                text: "Address"
                heading: true
            }
            Cell {
                text: "Value"
                heading: true
                centred: true
            }
        }
        Repeater {
            model: root.cubit.rows
            RowLayout {
                id: row
                required property string label
                required property string value
                objectName: "monitorRow"
                Layout.fillWidth: true
                spacing: -1
                Cell {
                    text: row.label
                }
                Cell {
                    text: row.value
                    centred: true
                }
            }
        }
    }
    Text {
        id: errorLine
        objectName: "monitorError"
        Layout.fillWidth: true
        visible: errorLine.text !== ""
        text: root.cubit.state.errorText
        textFormat: Text.PlainText
        color: Theme.error
        wrapMode: Text.Wrap
        font.pixelSize: 15
    }
    // Keeps the table above the on-screen keyboard while it is open.
    Item {
        Layout.preferredHeight: root.keyboardOpen ? 200 : 20
    }
}
