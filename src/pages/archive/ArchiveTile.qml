pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// One stored session on the desktop grid: board name and start; a tap opens it.
TileButton {
    id: root

    property string boardName
    property string startText

    objectName: "archiveTile:" + root.boardName
    color: root.pressed ? Theme.tilePressed : Theme.surface
    border.color: Theme.divider
    RowLayout {
        anchors.fill: parent
        spacing: 12
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 4
            color: Theme.light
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
                Layout.fillWidth: true
                text: root.startText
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
