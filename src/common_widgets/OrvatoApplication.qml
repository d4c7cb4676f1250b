pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// The application window; its first route is the connection screen.
ApplicationWindow {
    id: root

    width: 1280
    height: 800
    visible: true
    title: "Orvato"

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: ConnectionPage {}
    }
}
