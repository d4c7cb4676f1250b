pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// One line's tile: colour bar and dot, label, latest value, on/off switch.
// The tile and its switch both turn the line on or off, so the tile is the one
// keyboard stop: Space or Enter on it flips the switch. While the dashboard's
// link is being tried again the value is the last one read: greyed, with the
// time it was read.
TileButton {
    id: root

    property string label
    property string value // with its unit
    property bool active: true
    property color seriesColor
    // The value is not live: "" while it is, else when it was read ("14:02:31").
    property string staleSince: ""
    readonly property Item lineSwitch: onOff

    readonly property color mark: active ? seriesColor : Theme.grey

    objectName: "chartTile:" + root.label
    implicitHeight: 64
    color: Theme.surface
    border.color: Theme.divider

    RowLayout {
        anchors.fill: parent
        spacing: 12
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 8
            color: root.mark
        }
        Rectangle {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            radius: 10
            color: root.mark
        }
        // Name over value: side by side they ran into each other on a narrow tile.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 0
            Text {
                Layout.fillWidth: true
                text: root.label
                elide: Text.ElideRight
                font.pixelSize: 13
                font.bold: true
                color: Theme.text
            }
            Text {
                objectName: "tileValue:" + root.label
                Layout.fillWidth: true
                text: root.value
                // Smaller rather than cut on a small laptop's tile; cut only below 12 px.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                elide: Text.ElideRight
                font.pixelSize: 18
                font.bold: true
                color: root.staleSince === "" ? root.seriesColor : Theme.stale
            }
            Text {
                objectName: "tileStale:" + root.label
                Layout.fillWidth: true
                visible: root.staleSince !== ""
                text: "Last read " + root.staleSince
                // Smaller rather than cut on a small laptop's tile.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Theme.text
            }
        }
        OrvatoSwitch {
            id: onOff
            objectName: "tileSwitch:" + root.label
            Layout.rightMargin: 8
            checked: root.active
            activeColor: root.seriesColor
            focusPolicy: Qt.NoFocus
            onToggled: root.activated()
        }
    }
    Accessible.name: "Chart control: " + root.label
    Accessible.checkable: true
    Accessible.checked: root.active
}
