pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// A light-blue strip across the screen with a white text.
Rectangle {
    id: root

    property string text

    implicitHeight: 45
    color: Theme.light

    Text {
        objectName: "blueBarText"
        anchors.centerIn: parent
        text: root.text
        color: Theme.onBrand
        font.pixelSize: 16
        font.bold: true
    }
}
