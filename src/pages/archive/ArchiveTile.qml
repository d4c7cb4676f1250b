pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// One stored session on the desktop grid: board name and start; a tap opens it.
// The session being recorded says so in place of its start.
TileButton {
    id: root

    property string boardName
    property string startText
    property bool recording: false

    objectName: "archiveTile:" + root.boardName
    color: root.pressed ? Theme.tilePressed : Theme.surface
    border.color: Theme.divider
    RowLayout {
        anchors.fill: parent
        spacing: 12
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 4
            color: root.recording ? Theme.error : Theme.light
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: root.boardName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.bold: true
                color: Theme.dark
            }
            Text {
                objectName: "archiveTileStart:" + root.boardName
                Layout.fillWidth: true
                text: root.recording ? "● Recording now" : root.startText
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Theme.text
            }
        }
        Text {
            Layout.rightMargin: 12
            text: Icons.chevronRight
            font.family: Theme.iconFont
            font.pixelSize: 24
            color: Theme.dark
        }
    }
}
