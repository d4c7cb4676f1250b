pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// The base of every dialog: a plain white card (the style's shadow needs a GPU
// and is not drawn by the software renderer), bold title, modal.
Dialog {
    id: root

    modal: true
    anchors.centerIn: parent
    font.family: Theme.font
    background: Rectangle {
        color: Theme.surface
        radius: 4
        border.color: Theme.divider
    }
    header: Label {
        objectName: "dialogTitle"
        visible: root.title !== ""
        text: root.title
        padding: 24
        bottomPadding: 8
        font.pixelSize: 20
        font.bold: true
        color: Theme.text
    }
}
