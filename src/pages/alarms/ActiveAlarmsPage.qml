pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The route "alarms", from the app bar's notifications: the alarms present
// now, as the application state follows them. Shown with or without a session.
OrvatoScaffold {
    id: root

    objectName: "alarms"
    title: "Alarms"
    currentRoute: ""

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                color: Theme.surface
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Active Alarms"
                    font.pixelSize: 18
                    font.bold: true
                    color: Theme.text
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.grey
            }
            ListView {
                objectName: "activeAlarms"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: AppCubit.state.activeAlarmDescriptions
                delegate: Text {
                    required property string modelData
                    width: ListView.view.width
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 12
                    bottomPadding: 12
                    text: modelData
                    wrapMode: Text.WordWrap
                    font.pixelSize: 15
                    color: Theme.text
                }
            }
        }
    }
}
