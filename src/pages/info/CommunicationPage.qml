pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "communication": whether a session with a board runs, and the
// traffic of the link: its counters and its transactions, newest first.
OrvatoScaffold {
    id: root

    objectName: "communication"
    title: "Communications"
    currentRoute: ""
    isCommunicationPage: true

    readonly property BusTrafficCubit traffic: BusTrafficCubit {}
    readonly property FlagWatcher exportFailed: FlagWatcher {
        flag: root.traffic.state.exportError !== ""
        onRaised: Navigation.openDialog("error", {"message": "The bus traffic could not be saved: " + root.traffic.state.exportError})
    }
    Component.onDestruction: root.traffic.close()

    // Column shares of the list: the desktop shows every field, the phone
    // puts the request in one column and leaves the link out.
    readonly property var desktopColumns: [0.17, 0.11, 0.1, 0.1, 0.08, 0.3, 0.14]
    readonly property var phoneColumns: [0.27, 0.31, 0.27, 0.15]
    readonly property var columns: Platform.desktop ? desktopColumns : phoneColumns

    // Five in a row on desktops, two on phones.
    component Counter: Column {
        id: counter
        required property string label
        required property string value
        width: Platform.desktop ? (counters.width - 4 * counters.spacing) / 5 : (counters.width - counters.spacing) / 2
        spacing: 2
        Text {
            text: counter.label
            font.pixelSize: 13
            color: Theme.grey
        }
        Text {
            width: counter.width - 8
            text: counter.value
            wrapMode: Text.WordWrap
            font.bold: true
            font.pixelSize: 16
            color: Theme.text
        }
    }

    component Cell: Text {
        required property real share
        required property real rowWidth
        width: share * rowWidth
        textFormat: Text.PlainText
        rightPadding: 8
        elide: Text.ElideRight
        font.pixelSize: Platform.desktop ? 14 : 13
        color: Theme.text
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Platform.desktop ? 24 : 16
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
            Text {
                Layout.topMargin: 8
                text: "Bus traffic"
                font.bold: true
                font.pixelSize: 18
                color: Theme.text
            }
            Flow {
                id: counters
                objectName: "trafficCounters"
                Layout.fillWidth: true
                spacing: 12
                Counter {
                    objectName: "trafficRequests"
                    label: "Requests"
                    value: root.traffic.state.requests
                }
                Counter {
                    objectName: "trafficFailures"
                    label: "Failures"
                    value: root.traffic.state.failures
                }
                Counter {
                    label: "Mean latency"
                    value: root.traffic.state.meanLatency
                }
                Counter {
                    label: "95th percentile"
                    value: root.traffic.state.p95Latency
                }
                Counter {
                    label: "Longest"
                    value: root.traffic.state.maxLatency
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                OrvatoButton {
                    objectName: "trafficPause"
                    text: root.traffic.state.paused ? "Resume" : "Pause"
                    iconGlyph: root.traffic.state.paused ? Icons.play : Icons.pause
                    dark: true
                    onClicked: root.traffic.togglePause()
                }
                OrvatoButton {
                    objectName: "trafficExport"
                    text: "Export"
                    iconGlyph: Icons.download
                    enabled: root.traffic.rows.count > 0
                    onClicked: root.traffic.exportTraffic()
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            // Column headings over a rule.
            Item {
                id: headings
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    Repeater {
                        model: Platform.desktop ? ["Time", "Link", "Function", "Address", "Count", "Outcome", "Latency (ms)"]
                                                : ["Time", "Request", "Outcome", "ms"]
                        Cell {
                            required property string modelData
                            required property int index
                            share: root.columns[index]
                            rowWidth: headings.width - 12 // as the rows, beside the scroll bar
                            text: modelData
                            font.bold: true
                        }
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.headingRule
                }
            }
            ListView {
                id: list
                objectName: "trafficRows"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root.traffic.rows
                ScrollBar.vertical: OrvatoScrollbar {}
                delegate: Item {
                    id: row
                    required property string timeText
                    required property string linkText
                    required property string functionText
                    required property int addressValue
                    required property int countValue
                    required property string outcomeText
                    required property string latencyText
                    required property bool failed
                    width: list.width - 12
                    height: 30
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        Cell {
                            share: root.columns[0]
                            rowWidth: row.width
                            text: row.timeText
                        }
                        Cell {
                            visible: Platform.desktop
                            share: root.desktopColumns[1]
                            rowWidth: row.width
                            text: row.linkText
                        }
                        Cell {
                            visible: Platform.desktop
                            share: root.desktopColumns[2]
                            rowWidth: row.width
                            text: row.functionText
                        }
                        Cell {
                            visible: Platform.desktop
                            share: root.desktopColumns[3]
                            rowWidth: row.width
                            text: row.addressValue
                        }
                        Cell {
                            visible: Platform.desktop
                            share: root.desktopColumns[4]
                            rowWidth: row.width
                            text: row.countValue
                        }
                        Cell {
                            visible: !Platform.desktop
                            share: root.phoneColumns[1]
                            rowWidth: row.width
                            text: row.functionText + " " + row.addressValue + " \u00d7" + row.countValue
                        }
                        Cell {
                            share: root.columns[root.columns.length - 2]
                            rowWidth: row.width
                            text: row.outcomeText
                            color: row.failed ? Theme.error : Theme.text
                            font.bold: row.failed
                        }
                        Cell {
                            share: root.columns[root.columns.length - 1]
                            rowWidth: row.width
                            text: row.latencyText
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.divider
                    }
                }
            }
        }
    }
}
