pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "Statistics": the board's active time and, per alarm with events, how
// often and how long it was present.
Item {
    id: root

    objectName: "statisticsTab"
    readonly property AlarmStatisticsCubit holder: AlarmStatisticsCubit {}
    readonly property FlagWatcher exportFailed: FlagWatcher {
        flag: root.holder.state.exportError !== ""
        onRaised: Navigation.openDialog("error", {"message": "The alarm statistics could not be saved: " + root.holder.state.exportError})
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
        what: "alarm statistics"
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
                objectName: "downloadStatistics"
                anchors.centerIn: parent
                dark: true
                iconGlyph: Icons.download
                text: "DOWNLOAD ALARMS STATISTICS"
                onClicked: root.holder.download()
            }
        }
        Text {
            objectName: "activeTime"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            bottomPadding: 12
            textFormat: Text.StyledText
            // Whole seconds: the unit said, as the export's heading does.
            text: "<b>Board Active Time: </b>" + root.holder.state.activeTime + (root.holder.state.activeTime === "" ? "" : " s")
            font.pixelSize: 16
            color: Theme.text
        }
        Text {
            objectName: "noAlarmEvents"
            visible: list.count === 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            bottomPadding: 12
            text: "The board has recorded no alarm events."
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: Theme.text
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }
        ListView {
            id: list
            objectName: "statisticsRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.holder.rows
            ScrollBar.vertical: OrvatoScrollbar {}
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string name
                required property string count
                required property string duration
                objectName: "statisticsRow:" + index
                width: ListView.view.width
                onClicked: Navigation.openDialog("alarmStatistics", {"title": row.name, "count": row.count, "duration": row.duration})
                contentItem: RowLayout {
                    spacing: 12
                    Text {
                        Layout.fillWidth: true
                        text: row.name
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
