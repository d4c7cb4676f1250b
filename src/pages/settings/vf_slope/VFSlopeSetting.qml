pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// "V/F slope": the characteristic with its two handles, the slope and the
// knee's position with -/+ buttons, and Save. A board without the registers
// gets a warning only; values that could not be read get the reason and
// Retry, never Save.
SettingFrame {
    id: root

    objectName: "VFSlopeSetting"

    // Made with the view: every build reads the board afresh.
    readonly property VFSlopeSettingViewModel viewModel: VFSlopeSettingViewModel {}
    readonly property bool unavailable: root.viewModel.ready && !root.viewModel.available

    loading: !root.viewModel.loaded && root.viewModel.loadError === "" && !root.unavailable
    loadError: root.viewModel.loadError
    unsaved: root.viewModel.modified
        && (root.viewModel.saveButtonState === SaveButtonState.READY || root.viewModel.saveButtonState === SaveButtonState.ERROR)
    onRetry: root.viewModel.retry()

    // Once read: the warning or the values.
    MessageBox {
        objectName: "vfSlopeUnavailable"
        Layout.fillWidth: true
        visible: root.unavailable
        type: MessageBox.Type.Warning
        text: "V/F slope is not available on this board."
    }

    ColumnLayout {
        objectName: "vfSlopeValues"
        Layout.fillWidth: true
        visible: root.viewModel.loaded
        spacing: 12

        PointsChart {
            id: chart
            objectName: "pointsChart"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 300
            implicitHeight: 300
            // Values read before the view was complete were pushed to no one;
            // later the view model pushes new points and the drags move them.
            Component.onCompleted: chart.setPoints(root.viewModel.uflo, root.viewModel.slope)
            onUfloDragged: (x, y) => root.viewModel.setUflo(Qt.point(x, y))
            onSlopeDragged: (x, y) => root.viewModel.setSlope(Qt.point(x, y))

            Connections {
                target: root.viewModel
                function onChartPoints(uflo: point, slope: point) {
                    chart.setPoints(uflo, slope);
                }
            }
        }

        StepRow {
            objectName: "slopeRow"
            label: "VF Slope: " + root.viewModel.slopeText
            name: "slope"
            onDecrement: root.viewModel.onSlopeDecrement()
            onIncrement: root.viewModel.onSlopeIncrement()
        }

        StepRow {
            objectName: "ufloRow"
            label: "UFLO Percentage: " + root.viewModel.ufloText
            name: "uflo"
            onDecrement: root.viewModel.onUfloDecrement()
            onIncrement: root.viewModel.onUfloIncrement()
        }

        SaveButton {
            Layout.fillWidth: true
            buttonState: root.viewModel.saveButtonState
            onPressed: root.viewModel.onSave()
        }
    }

    // "-" | text | "+"; the buttons are named <name>Decrement and <name>Increment.
    component StepRow: RowLayout {
        id: row

        property string label
        property string name
        signal decrement()
        signal increment()

        Layout.fillWidth: true
        spacing: 8
        OrvatoTextButton {
            objectName: row.name + "Decrement"
            Layout.preferredWidth: 56
            text: "-"
            font.pixelSize: 30
            font.bold: true
            onClicked: row.decrement()
        }
        Text {
            objectName: row.name + "Text"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: row.label
            font.pixelSize: 15
            color: Theme.text
        }
        OrvatoTextButton {
            objectName: row.name + "Increment"
            Layout.preferredWidth: 56
            text: "+"
            font.pixelSize: 30
            font.bold: true
            onClicked: row.increment()
        }
    }
}
