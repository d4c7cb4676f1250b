pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// "Loading..." over a light-blue wave indicator.
ColumnLayout {
    objectName: "loading"
    spacing: 12
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: "Loading..."
        font.pixelSize: 16
    }
    WaveIndicator {
        Layout.alignment: Qt.AlignHCenter
    }
}
