pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// A setting's tile on phones: its title, highlighted while expanded; expanding
// builds the setting view afresh below it, so it reads the board again.
ColumnLayout {
    id: root

    property string title
    property Component view
    property bool expanded: false
    // The tile has just been expanded: its list brings it into view.
    signal opened()

    objectName: "expandable:" + root.title
    spacing: 0

    TileButton {
        objectName: "tile:" + root.title
        Layout.fillWidth: true
        implicitHeight: 56
        color: "transparent"
        ringMargin: 2 // as wide as its list, which clips
        onActivated: {
            root.expanded = !root.expanded;
            if (root.expanded)
                root.opened();
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: chevron.left
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            elide: Text.ElideRight
            font.pixelSize: 16
            font.bold: true
            color: root.expanded ? Theme.light : Theme.text
        }
        Text {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.expanded ? Icons.expandLess : Icons.expandMore
            font.family: Theme.iconFont
            font.pixelSize: 24
            color: root.expanded ? Theme.light : Theme.text
        }
    }
    Loader {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 16
        active: root.expanded
        visible: active
        sourceComponent: root.view
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.divider
    }
}
