pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// A full-width button with a large centred label.
OrvatoButton {
    Layout.fillWidth: true
    implicitHeight: 56
    font.pixelSize: 18
    font.bold: true
}
