pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// One entry of the alarm log: how long the state lasted and its alarms.
OrvatoSettingsDialog {
    id: root

    property string position
    property string duration
    property var details: []

    objectName: "AlarmLogEntryDialog"
    title: root.position + " State info"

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
                objectName: "entryDuration"
                textFormat: Text.StyledText
                text: "<b>Duration (sec): </b>" + root.duration
                font.pixelSize: 15
                color: Theme.text
            }
            Repeater {
                model: root.details
                Text {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 15
                    color: Theme.text
                }
            }
        }
    }
}
