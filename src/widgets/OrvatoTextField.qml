pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// A one-line field on a white ground with a light-blue frame.
TextField {
    leftPadding: 10
    font.pixelSize: 16
    selectByMouse: true
    background: Rectangle {
        implicitHeight: 44
        color: Theme.surface
        border.color: Theme.light
        border.width: 1
        radius: 4
    }
}
