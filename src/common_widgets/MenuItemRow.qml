pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// One drawer row: selection bar, icon, title, chevron.
TileButton {
    id: root

    property string title
    property string glyph
    property bool selected: false

    implicitHeight: 64
    ringMargin: 3 // rows touch, and their list clips
    color: selected ? Theme.lightGrey : Theme.surface

    RowLayout {
        anchors.fill: parent
        spacing: 16
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 6
            color: root.selected ? Theme.dark : Theme.light
        }
        Text {
            visible: root.glyph !== ""
            text: root.glyph
            font.family: Theme.iconFont
            font.pixelSize: 24
            color: Theme.dark
        }
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.bold: root.selected
            color: Theme.text
        }
        Text {
            Layout.rightMargin: 12
            text: Icons.chevronRight
            font.family: Theme.iconFont
            font.pixelSize: 24
            color: Theme.grey
        }
    }
    Accessible.name: "Menu option: " + root.title
}
