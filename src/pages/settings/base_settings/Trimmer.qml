pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// A number setting: the title at the left and the value with one decimal and
// its unit at the right ("230.0 V"), over a slider from min to max, in
// `divisions` equal steps when given. Moving the slider first reports the new
// value, then shows it; a new view model is made from `value` at every build.
ColumnLayout {
    id: root

    property string title
    property string unit
    property real min: 0
    property real max: 100
    property real value: 0
    property int divisions: 0 // 0: continuous
    signal changed(real value)

    readonly property TrimmerViewModel viewModel: TrimmerViewModel {
        value: root.value
    }

    spacing: 4
    RowLayout {
        Layout.fillWidth: true
        Text {
            objectName: "trimmerTitle"
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: 15
            font.bold: true
            color: Theme.text
        }
        Text {
            objectName: "trimmerValue"
            text: root.viewModel.value.toFixed(1) + " " + root.unit
            font.pixelSize: 15
            color: Theme.dark
        }
    }
    Slider {
        objectName: "trimmerSlider"
        Layout.fillWidth: true
        from: root.min
        to: root.max
        value: root.viewModel.value
        stepSize: root.divisions > 0 ? (root.max - root.min) / root.divisions : 0
        snapMode: root.divisions > 0 ? Slider.SnapAlways : Slider.NoSnap
        onMoved: {
            root.changed(value);
            root.viewModel.show(value);
        }
    }
}
