pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// The full-screen picture under a white-to-transparent gradient.
Item {
    Image {
        anchors.fill: parent
        source: "qrc:/assets/hipster.jpg"
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignLeft
        verticalAlignment: Image.AlignTop
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.backdropHighlight }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }
}
