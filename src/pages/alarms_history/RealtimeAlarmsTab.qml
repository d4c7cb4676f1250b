pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "Real Time": every alarm the board supports, marked when present now.
Item {
    id: root

    objectName: "realtimeTab"
    readonly property RealtimeAlarmMonitoringCubit holder: RealtimeAlarmMonitoringCubit {}
    Component.onDestruction: root.holder.close()

    Loading {
        anchors.centerIn: parent
        visible: root.holder.state.loading
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !root.holder.state.loading
        spacing: 0
        RowLayout {
            objectName: "systemOk"
            visible: root.holder.state.systemOk
            Layout.leftMargin: 16
            Layout.preferredHeight: 56
            spacing: 10
            Text {
                text: Icons.checkCircle
                font.family: Theme.iconFont
                font.pixelSize: 28
                color: Theme.success
            }
            Text {
                text: "SYSTEM OK"
                font.pixelSize: 18
                font.bold: true
                color: Theme.text
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "State"
                font.pixelSize: 15
                font.bold: true
            }
            Text {
                x: 96
                anchors.verticalCenter: parent.verticalCenter
                text: "Alarm"
                font.pixelSize: 15
                font.bold: true
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 8
                width: parent.width - 16
                height: 1
                color: Theme.headingRule
            }
        }
        ListView {
            id: list
            objectName: "realtimeRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.holder.rows
            ScrollBar.vertical: OrvatoScrollbar {}
            delegate: Item {
                id: row
                required property string label
                required property bool present
                width: ListView.view.width
                height: Math.max(44, alarmText.implicitHeight + 16)
                Text {
                    objectName: "alarmPresent"
                    x: 16
                    width: 64
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.present
                    text: Icons.error
                    font.family: Theme.iconFont
                    font.pixelSize: 24
                    color: Theme.error
                }
                Text {
                    id: alarmText
                    x: 96
                    width: row.width - 96 - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.label
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: Theme.text
                }
            }
        }
    }
}
