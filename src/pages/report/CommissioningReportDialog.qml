pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "Commissioning report": the technician's name, notes and the session to
// chart; Create report reads the board, which takes a while, and offers the
// PDF for saving. Progress and the outcome under the button.
OrvatoSettingsDialog {
    id: root

    objectName: "CommissioningReportDialog"
    title: "Commissioning report"

    readonly property CommissioningReportCubit cubit: CommissioningReportCubit {}
    Component.onDestruction: root.cubit.close()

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
                text: "Technician"
                font.pixelSize: 15
                font.bold: true
                color: Theme.text
            }
            OrvatoTextField {
                id: technician
                objectName: "reportTechnician"
                Layout.fillWidth: true
                placeholderText: "Name"
            }
            Text {
                text: "Notes"
                font.pixelSize: 15
                font.bold: true
                color: Theme.text
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                TextArea {
                    id: notes
                    objectName: "reportNotes"
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 16
                    selectByMouse: true
                    placeholderText: "What was found and done"
                    background: Rectangle {
                        color: Theme.surface
                        border.color: Theme.light
                        border.width: 1
                        radius: 4
                    }
                }
            }
            Text {
                text: "Session"
                font.pixelSize: 15
                font.bold: true
                color: Theme.text
            }
            ComboBox {
                id: session
                objectName: "reportSession"
                Layout.fillWidth: true
                model: root.cubit.sessions
            }
            OrvatoButton {
                objectName: "createReport"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: "Create report"
                iconGlyph: Icons.report
                enabled: !root.cubit.state.running
                onClicked: root.cubit.create(technician.text, notes.text, session.currentIndex)
            }
            Text {
                objectName: "reportStatus"
                visible: text !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.cubit.state.message
                textFormat: Text.PlainText
                font.pixelSize: 15
                color: root.cubit.state.failed ? Theme.error : Theme.text
            }
        }
    }

    // The last report's name, given once: what is typed afterwards stays. The
    // notes start empty: the last ones were about another customer's machine.
    Component.onCompleted: technician.text = root.cubit.technician
}
