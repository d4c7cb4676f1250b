pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "Log": the board's alarm log, newest first (the heading turns the order),
// each entry with its position; the download always saves newest first.
Item {
    id: root

    objectName: "logTab"
    readonly property AlarmStateLogTabCubit holder: AlarmStateLogTabCubit {}
    readonly property FlagWatcher exportFailed: FlagWatcher {
        flag: root.holder.state.exportError !== ""
        onRaised: Navigation.openDialog("error", {"message": "The alarm log could not be saved: " + root.holder.state.exportError})
    }
    Component.onDestruction: root.holder.close()

    Loading {
        anchors.centerIn: parent
        visible: root.holder.state.loading
    }

    AlarmReadFailure {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 560)
        visible: !root.holder.state.loading && root.holder.state.loadError !== ""
        what: "alarm log"
        error: root.holder.state.loadError
        onRetry: root.holder.retry()
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !root.holder.state.loading && root.holder.state.loadError === ""
        spacing: 0
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 76
            OrvatoButton {
                objectName: "downloadLog"
                anchors.centerIn: parent
                dark: true
                iconGlyph: Icons.download
                text: "DOWNLOAD ALARMS LOG"
                onClicked: root.holder.download()
            }
        }
        ItemDelegate {
            objectName: "logHeading"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            onClicked: root.holder.reverseList()
            contentItem: RowLayout {
                Text {
                    Layout.fillWidth: true
                    leftPadding: 4
                    text: "Alarms states"
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.text
                }
                Text {
                    text: root.holder.state.reversed ? Icons.arrowDownward : Icons.arrowUpward
                    font.family: Theme.iconFont
                    font.pixelSize: 22
                    color: Theme.text
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }
        ListView {
            id: list
            objectName: "logRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.holder.rows
            ScrollBar.vertical: OrvatoScrollbar {}
            delegate: ItemDelegate {
                id: row
                required property string position
                required property string stateText
                required property string duration
                required property var details
                objectName: "logRow:" + position
                width: ListView.view.width
                onClicked: Navigation.openDialog("alarmLogEntry", {"position": row.position, "duration": row.duration, "details": row.details})
                contentItem: RowLayout {
                    spacing: 12
                    Text {
                        Layout.preferredWidth: 48
                        text: row.position
                        font.pixelSize: 15
                        font.bold: true
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.stateText
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        color: Theme.text
                    }
                    Text {
                        text: Icons.arrowForward
                        font.family: Theme.iconFont
                        font.pixelSize: 18
                        color: Theme.grey
                    }
                }
            }
        }
    }
}
