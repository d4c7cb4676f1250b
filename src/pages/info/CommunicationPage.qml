pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The route "communication": whether a session with a board runs.
OrvatoScaffold {
    id: root

    objectName: "communication"
    title: "Communications"
    currentRoute: ""
    isCommunicationPage: true

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
        ColumnLayout {
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12
            Text {
                text: "Communications"
                font.bold: true
                font.pixelSize: 22
                color: Theme.text
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.divider
            }
            Text {
                objectName: "communicationLine"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 16
                color: Theme.text
                text: AppCubit.state.activeSession ? "Connected"
                    : "Disconnected, check the usb cable to be connected to the board and to be the only device connected to wifi network."
            }
        }
    }
}
