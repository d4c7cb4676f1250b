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
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    text: "Relative Address"
                    font.bold: true
                    font.pixelSize: 15
                    color: Theme.text
                }
                Text {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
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
                delegate: ColumnLayout {
                    id: row
                    required property string left
                    required property string right
                    required property bool divider
                    width: list.width - 12
                    spacing: 0
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        visible: row.divider
                        color: Theme.divider
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        spacing: 8
                        Text {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 2
                            text: row.left
                            font.pixelSize: 15
                            color: Theme.text
                        }
                        Text {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 3
                            text: row.right
                            wrapMode: Text.WordWrap
                            font.pixelSize: 15
                            color: Theme.text
                        }
                    }
                }
            }
        }
    }
}
