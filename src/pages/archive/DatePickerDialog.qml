pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// Picks one day between 1 August 2015 and 1 January 2101, starting at today.
// picked(date) on "OK"; nothing when closed otherwise.
OrvatoSettingsDialog {
    id: root

    objectName: "DatePicker"
    title: "Select date"
    width: Math.min(parent.width - 32, 420)

    readonly property date minimum: new Date(2015, 7, 1)
    readonly property date maximum: new Date(2101, 0, 1)
    property date selected: new Date()
    property int month: root.selected.getMonth()
    property int year: root.selected.getFullYear()
    signal picked(date value)

    function inBounds(d) {
        const day = new Date(d.getFullYear(), d.getMonth(), d.getDate());
        return day >= root.minimum && day <= root.maximum;
    }
    function step(months) {
        const first = new Date(root.year, root.month + months, 1);
        const last = new Date(first.getFullYear(), first.getMonth() + 1, 0);
        if (last < root.minimum || first > root.maximum)
            return;
        root.month = first.getMonth();
        root.year = first.getFullYear();
    }

    ColumnLayout {
        width: root.availableWidth
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            ToolButton {
                objectName: "previousMonth"
                text: "<"
                onClicked: root.step(-1)
            }
            Text {
                objectName: "monthTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Qt.locale("C").standaloneMonthName(root.month) + " " + root.year
                font.pixelSize: 16
                font.bold: true
                color: Theme.dark
            }
            ToolButton {
                objectName: "nextMonth"
                text: ">"
                onClicked: root.step(1)
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
        }
        MonthGrid {
            id: grid
            Layout.fillWidth: true
            month: root.month
            year: root.year
            delegate: Text {
                id: cell
                required property int day
                required property int month
                required property int year
                readonly property date value: new Date(cell.year, cell.month, cell.day)
                readonly property bool chosen: cell.value.getTime() === new Date(root.selected.getFullYear(), root.selected.getMonth(), root.selected.getDate()).getTime()
                objectName: cell.month === root.month ? "day:" + cell.day : ""
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: cell.day
                font.pixelSize: 15
                font.bold: cell.chosen
                color: cell.chosen ? Theme.onBrand : Theme.text
                opacity: cell.month === root.month && root.inBounds(cell.value) ? 1 : 0.3
                Rectangle {
                    z: -1
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    radius: 16
                    visible: cell.chosen
                    color: Theme.light
                }
                // A mouse area, not a tap handler: the grid takes the press for its
                // own pressed and clicked signals, and a handler then never saw the
                // release. The area keeps the press, so nothing under the dialog gets it.
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (root.inBounds(cell.value))
                            root.selected = cell.value;
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            Item { Layout.fillWidth: true }
            OrvatoTextButton {
                objectName: "Cancel"
                text: "CANCEL"
                onClicked: root.close()
            }
            OrvatoTextButton {
                objectName: "OK"
                text: "OK"
                onClicked: {
                    root.picked(root.selected);
                    root.close();
                }
            }
        }
    }
}
