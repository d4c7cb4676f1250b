pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// A setting's tile on desktops: its icon over its title; a tap opens the
// setting in a dialog.
TileButton {
    id: root

    property string title
    property string icon
    property Component view

    objectName: "tile:" + root.title
    color: root.pressed ? Theme.tilePressed : Theme.surface
    border.color: Theme.divider
    border.width: 1

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 16
        spacing: 10
        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 45
            Layout.preferredHeight: 45
            fillMode: Image.PreserveAspectFit
            source: root.icon
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            font.bold: true
            color: Theme.dark
        }
    }
    onActivated: Navigation.openDialog("setting", {title: root.title, view: root.view})
}
