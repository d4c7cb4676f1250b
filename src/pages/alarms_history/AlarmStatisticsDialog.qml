pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// One statistics slot: how often the alarm occurred and for how long in all.
OrvatoSettingsDialog {
    id: root

    property string count
    property string duration

    objectName: "AlarmStatisticsDialog"
    width: Math.min(450, Platform.desktop ? parent.width / 2 : parent.width)

    Item {
        width: root.availableWidth
        implicitHeight: content.implicitHeight + 40
        ColumnLayout {
            id: content
            x: 24
            y: 20
            width: parent.width - 48
            spacing: 8
            Text {
                objectName: "statisticsCount"
                text: "Number of Events: " + root.count
                font.pixelSize: 15
                color: Theme.text
            }
            Text {
                objectName: "statisticsDuration"
                text: "Total Active Time: " + root.duration + " s"
                font.pixelSize: 15
                color: Theme.text
            }
        }
    }
}
