import QtQuick
import Orvato

// The frame a control shows while the keyboard's focus is on it (Tab), so that
// a technician without a mouse sees what Enter or Space will press.
Rectangle {
    property bool shown: false

    objectName: "focusRing"

    anchors.fill: parent
    anchors.margins: -3
    visible: shown
    color: "transparent"
    radius: 6
    border.width: 2
    border.color: Theme.dark
}
