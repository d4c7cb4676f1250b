pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "boardHistory": what the company's fleet archive holds of the
// connected board, newest first, and how its settings differ from those its
// last visit left on it.
OrvatoScaffold {
    id: root

    objectName: "boardHistory"
    title: "Board history"
    currentRoute: "boardHistory"

    readonly property BoardHistoryCubit cubit: BoardHistoryCubit {}
    readonly property bool narrow: scroller.width < 820

    Connections {
        target: root.cubit
        function onSessionFetched(path: string) {
            Navigation.open("archiveDetails", path);
        }
    }

    component Heading: Text {
        Layout.fillWidth: true
        font.pixelSize: 16
        font.bold: true
        color: Theme.dark
    }
    component Note: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: Theme.text
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 32
        flickableDirection: Flickable.VerticalFlick
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: OrvatoScrollbar {}

        ColumnLayout {
            id: body
            x: root.narrow ? 12 : 24
            y: 16
            width: scroller.width - 2 * x
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Heading {
                    objectName: "historyBoard"
                    text: root.cubit.state.boardText
                    visible: text.length > 0
                }
                OrvatoButton {
                    objectName: "historyRefresh"
                    visible: root.cubit.state.enabled
                    enabled: !root.cubit.state.loading && !root.cubit.state.comparing
                    dark: true
                    text: "Refresh"
                    onClicked: root.cubit.refresh()
                }
            }

            // Since the last visit.
            Heading {
                text: "Since the last visit"
                visible: root.cubit.state.sinceText.length > 0
            }
            Note {
                objectName: "sinceLastVisit"
                visible: text.length > 0
                text: root.cubit.state.sinceText
            }
            Repeater {
                objectName: "visitDifferences"
                model: root.cubit.differences
                delegate: ColumnLayout {
                    id: difference
                    required property int address
                    required property string description
                    required property string boardValue
                    required property string fileValue
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: difference.address + "  " + difference.description
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.bold: true
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        text: "now " + difference.boardValue + "  \u2190  then " + difference.fileValue
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        color: Theme.dark
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: Theme.divider
                    }
                }
            }

            Heading {
                Layout.topMargin: 8
                text: "Sessions, reports and settings files"
                visible: root.cubit.state.enabled
            }
            Note {
                objectName: "historyMessage"
                visible: text.length > 0
                text: root.cubit.state.loading ? "Reading the fleet…" : root.cubit.state.message
            }
            Note {
                objectName: "historyOpenError"
                visible: text.length > 0
                text: root.cubit.state.openError
                color: Theme.error
            }
            Repeater {
                objectName: "historyEntries"
                model: root.cubit.entries
                delegate: ItemDelegate {
                    id: entry
                    required property int index
                    required property string kind
                    required property string dateText
                    required property string technician
                    required property string detail
                    required property bool openable
                    objectName: "historyEntry" + index
                    Layout.fillWidth: true
                    enabled: entry.openable
                    focusPolicy: entry.openable ? Qt.StrongFocus : Qt.NoFocus
                    onClicked: root.cubit.open(entry.index)
                    Keys.onReturnPressed: root.cubit.open(entry.index)
                    contentItem: GridLayout {
                        columns: root.narrow ? 2 : 4
                        columnSpacing: 12
                        rowSpacing: 2
                        // One width in every row, so that the dates line up.
                        Text {
                            Layout.preferredWidth: root.narrow ? 120 : 140
                            Layout.minimumWidth: Layout.preferredWidth
                            Layout.maximumWidth: Layout.preferredWidth
                            text: entry.kind
                            font.pixelSize: 14
                            font.bold: true
                            color: entry.openable ? Theme.dark : Theme.text
                        }
                        Text {
                            Layout.fillWidth: root.narrow
                            Layout.preferredWidth: root.narrow ? -1 : 220
                            text: entry.dateText
                            font.pixelSize: 14
                            color: Theme.text
                        }
                        // On a phone the technician shares the kind's column: the same width.
                        Text {
                            Layout.fillWidth: !root.narrow
                            Layout.preferredWidth: root.narrow ? 120 : -1
                            Layout.maximumWidth: root.narrow ? 120 : -1
                            text: entry.technician.length > 0 ? entry.technician : "unknown technician"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: Theme.text
                        }
                        Text {
                            Layout.preferredWidth: root.narrow ? -1 : 200
                            Layout.fillWidth: root.narrow
                            text: entry.detail
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: Theme.grey
                        }
                    }
                    background: Rectangle {
                        color: entry.activeFocus ? Theme.tilePressed : "transparent"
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
}
