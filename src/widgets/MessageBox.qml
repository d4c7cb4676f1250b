pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// An inline coloured message: success, info, warning or error.
Rectangle {
    id: root

    enum Type { Success, Info, Warning, Error }
    property int type: MessageBox.Type.Info
    property string text
    readonly property color tint: [Theme.success, Theme.info, Theme.warning, Theme.error][root.type]

    radius: 8
    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.25)
    implicitHeight: row.implicitHeight + 24
    implicitWidth: row.implicitWidth + 24

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Text {
            text: Icons.warningRounded
            font.family: Theme.iconFont
            font.pixelSize: 24
            color: root.tint
        }
        Text {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.bold: true
            color: root.tint
        }
    }
}
