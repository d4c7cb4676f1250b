pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "loadStepTest": the class the customer ordered and the rated
// values, Start and Stop, the live chart with the tolerance bands while the
// load is switched, then each step's figures, a zoomed chart per step and the
// verdict in words. On the simulated board, its generator's load.
OrvatoScaffold {
    id: root

    objectName: "loadStepTest"
    title: "Load step test"
    currentRoute: "loadStepTest"

    readonly property LoadStepTestCubit cubit: LoadStepTestCubit {}
    // The page's own width, the drawer left out: a small laptop's is a phone's layout.
    readonly property bool narrow: scroller.width < 820
    Component.onDestruction: root.cubit.close()

    component Label: Text {
        font.pixelSize: 13
        color: Theme.grey
    }
    component Cell: Text {
        required property real share
        required property real rowWidth
        width: share * rowWidth
        rightPadding: 6
        elide: Text.ElideRight
        font.pixelSize: root.narrow ? 12 : 14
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

            // The class and the rated values, then Start or Stop.
            GridLayout {
                Layout.fillWidth: true
                columns: root.narrow ? 2 : 5
                columnSpacing: 16
                rowSpacing: 8
                ColumnLayout {
                    Layout.columnSpan: root.narrow ? 2 : 1
                    Layout.fillWidth: true
                    spacing: 4
                    Label { text: "Performance class" }
                    SegmentedView {
                        objectName: "classChoice"
                        Layout.fillWidth: true
                        enabled: !root.cubit.state.capturing
                        options: root.cubit.state.classNames
                        selectedIndex: root.cubit.state.classIndex
                        onChanged: index => root.cubit.chooseClass(root.cubit.state.classNames[index])
                    }
                }
                ColumnLayout {
                    spacing: 4
                    Label { text: "Rated voltage (V)" }
                    OrvatoTextField {
                        objectName: "ratedVoltage"
                        Layout.preferredWidth: 120
                        enabled: !root.cubit.state.capturing
                        placeholderText: root.cubit.state.ratedVoltageText
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onEditingFinished: root.cubit.setRatedVoltage(text)
                    }
                }
                ColumnLayout {
                    spacing: 4
                    Label { text: "Rated frequency (Hz)" }
                    OrvatoTextField {
                        objectName: "ratedFrequency"
                        Layout.preferredWidth: 120
                        enabled: !root.cubit.state.capturing
                        placeholderText: root.cubit.state.ratedFrequencyText
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onEditingFinished: root.cubit.setRatedFrequency(text)
                    }
                }
                OrvatoButton {
                    objectName: root.cubit.state.capturing ? "stopCapture" : "startCapture"
                    Layout.columnSpan: root.narrow ? 2 : 1
                    Layout.fillWidth: root.narrow
                    Layout.alignment: Qt.AlignBottom
                    dark: root.cubit.state.capturing
                    text: root.cubit.state.capturing ? "Stop" : "Start"
                    onClicked: root.cubit.state.capturing ? root.cubit.stop() : root.cubit.start()
                }
                Text {
                    objectName: "captureCount"
                    Layout.columnSpan: root.narrow ? 2 : 1
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    wrapMode: Text.WordWrap
                    visible: root.cubit.state.sampleCount > 0
                    text: root.cubit.state.sampleCount + " readings, " + root.cubit.state.sampleRateText
                    font.pixelSize: 13
                    color: Theme.text
                }
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: root.cubit.state.classText + "\n" + root.cubit.state.ratedNote
                font.pixelSize: 12
                color: Theme.stale
            }
            MessageBox {
                objectName: "loadStepError"
                Layout.fillWidth: true
                visible: root.cubit.state.error !== ""
                type: MessageBox.Type.Error
                text: root.cubit.state.error
            }

            // The simulated generator's load bank: the board itself has none.
            ColumnLayout {
                objectName: "simulatedLoad"
                Layout.fillWidth: true
                visible: root.cubit.state.simulated
                spacing: 4
                Label { text: "Simulated load: " + root.cubit.state.simulatedLoad + " %" }
                // The quick steps under the slider on a phone, beside it on a desktop.
                GridLayout {
                    Layout.fillWidth: true
                    columns: root.narrow ? 4 : 5
                    columnSpacing: 8
                    rowSpacing: 0
                    Slider {
                        id: load
                        objectName: "simulatedLoadSlider"
                        Layout.fillWidth: true
                        Layout.columnSpan: root.narrow ? 4 : 1
                        enabled: root.cubit.state.simulated
                        from: 0
                        to: 100
                        stepSize: 10
                        snapMode: Slider.SnapAlways
                        value: root.cubit.state.simulatedLoad
                        onMoved: root.cubit.setSimulatedLoad(Math.round(value))
                    }
                    Repeater {
                        model: [0, 50, 80, 100]
                        OrvatoTextButton {
                            required property int modelData
                            objectName: "load:" + modelData
                            Layout.fillWidth: root.narrow
                            text: modelData + " %"
                            enabled: root.cubit.state.simulated
                            onClicked: root.cubit.setSimulatedLoad(modelData)
                        }
                    }
                }
            }

            LoadStepChart {
                objectName: "liveChart"
                Layout.fillWidth: true
                Layout.preferredHeight: root.narrow ? 220 : 280
                cubit: root.cubit
                stepIndex: -1
            }

            Text {
                objectName: "loadStepVerdict"
                Layout.fillWidth: true
                visible: root.cubit.state.hasResult
                wrapMode: Text.WordWrap
                text: root.cubit.state.verdictText
                font.pixelSize: 17
                font.bold: true
                color: root.cubit.state.passed ? Theme.success : Theme.error
            }

            OrvatoButton {
                objectName: "exportReadings"
                visible: root.cubit.state.hasResult
                text: "Save readings (CSV)"
                onClicked: root.cubit.exportReadings()
            }

            // One row a step found: while capturing, those so far.
            Column {
                id: table
                objectName: "stepTable"
                Layout.fillWidth: true
                visible: root.cubit.steps.count > 0
                readonly property var shares: root.narrow ? [0.08, 0.16, 0.2, 0.2, 0.16, 0.2] : [0.05, 0.11, 0.15, 0.16, 0.14, 0.16, 0.14, 0.09]
                readonly property var headings: root.narrow
                    ? ["#", "Start", "Voltage", "back in", "Freq.", "back in"]
                    : ["#", "Start", "Kind", "Voltage", "back in", "Frequency", "back in", "Verdict"]
                Row {
                    Repeater {
                        model: table.headings
                        Cell {
                            required property string modelData
                            required property int index
                            share: table.shares[index]
                            rowWidth: table.width
                            text: modelData
                            font.bold: true
                        }
                    }
                }
                Rectangle {
                    width: table.width
                    height: 1
                    color: Theme.headingRule
                }
                Repeater {
                    model: root.cubit.steps
                    Row {
                        id: stepRow
                        required property int number
                        required property string startText
                        required property string kind
                        required property string voltageText
                        required property string voltageRecovery
                        required property string frequencyText
                        required property string frequencyRecovery
                        required property bool passed
                        required property string verdict
                        readonly property var cells: root.narrow
                            ? [String(number), startText, voltageText, voltageRecovery, frequencyText, frequencyRecovery]
                            : [String(number), startText, kind, voltageText, voltageRecovery, frequencyText, frequencyRecovery, verdict]
                        objectName: "stepRow:" + number
                        Repeater {
                            model: stepRow.cells
                            Cell {
                                required property string modelData
                                required property int index
                                share: table.shares[index]
                                rowWidth: table.width
                                text: modelData
                                color: !stepRow.passed && (root.narrow ? index >= 2 : index === 7) ? Theme.error : Theme.text
                                topPadding: 6
                                bottomPadding: 6
                            }
                        }
                    }
                }
            }

            // Each step zoomed: from a second before it to its recovery, with the class's limits.
            Repeater {
                model: root.cubit.state.hasResult ? root.cubit.steps : null
                ColumnLayout {
                    id: zoomed
                    required property int number
                    required property string startText
                    required property string kind
                    required property bool passed
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: "Step " + zoomed.number + ": load " + (zoomed.kind === "acceptance" ? "switched on" : "switched off") + " at " + zoomed.startText
                              + (zoomed.passed ? ", within the class" : ", outside the class")
                        font.pixelSize: 15
                        font.bold: true
                        color: zoomed.passed ? Theme.text : Theme.error
                    }
                    LoadStepChart {
                        objectName: "stepChart:" + zoomed.number
                        Layout.fillWidth: true
                        Layout.preferredHeight: root.narrow ? 200 : 240
                        cubit: root.cubit
                        stepIndex: zoomed.number - 1
                    }
                }
            }
        }
    }
}
