pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "helpParameters": every register of the map with its address.
OrvatoScaffold {
    id: root

    objectName: "helpParameters"
    title: "Help Parameters"
    currentRoute: "helpParameters"

    readonly property HelpParametersCubit cubit: HelpParametersCubit {}
    Component.onDestruction: root.cubit.close()

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 0
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: (parent.width - 20) * 2 / 5
                    text: "Relative Address"
                    font.bold: true
                    font.pixelSize: 15
                    color: Theme.text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: (parent.width - 20) * 2 / 5 + 8
                    text: "Description"
                    font.bold: true
                    font.pixelSize: 15
                    color: Theme.text
                }
            }
            ListView {
                id: list
                objectName: "helpRows"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root.cubit.rows
                ScrollBar.vertical: OrvatoScrollbar {}
                // Plain geometry: wrapped texts in a row layout settle on unsteady heights.
                delegate: Item {
                    id: row
                    required property string leftText
                    required property string rightText
                    required property bool divider
                    width: list.width - 12
                    height: Math.max(leftLabel.implicitHeight, rightLabel.implicitHeight) + 17
                    Rectangle {
                        width: parent.width
                        height: 1
                        visible: row.divider
                        color: Theme.divider
                    }
                    Text {
                        id: leftLabel
                        y: 9
                        width: (row.width - 8) * 2 / 5
                        text: row.leftText
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        color: Theme.text
                    }
                    Text {
                        id: rightLabel
                        x: leftLabel.width + 8
                        y: 9
                        width: (row.width - 8) * 3 / 5
                        text: row.rightText
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font.pixelSize: 15
                        color: Theme.text
                    }
                }
            }
        }
    }
}
