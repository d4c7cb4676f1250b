pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// A number setting: the title at the left and the value at the right, in the
// one text the report writes too ("230.0 V"), over a slider from min to max, in
// `divisions` equal stops when given, else in steps of `step`. The value can
// also be typed, within the range shown beside it. A press on the handle drags
// it; a press elsewhere on the track moves one step toward the press. Every
// change first reports the new value, then shows it; a new view model is made
// from `value` at every build.
ColumnLayout {
    id: root

    property string title
    property string unit
    property real min: 0
    property real max: 100
    property real value: 0
    property real step: 0.1
    property int divisions: 0 // 0: steps of `step`
    signal changed(real value)

    readonly property TrimmerViewModel viewModel: TrimmerViewModel {
        value: root.value
    }
    readonly property real stepSize: root.divisions > 0 ? (root.max - root.min) / root.divisions : root.step

    function choose(value: real) {
        root.changed(value);
        root.viewModel.show(value);
    }
    // A text typed and not applied yet: an edit of its own, which Save applies
    // first and Escape asks about.
    readonly property bool hasTyped: typed.text.trim() !== ""
    // A typed value lands on a stop when the slider has stops: what is shown
    // is what Save writes.
    function snapped(value: real): real {
        if (root.divisions <= 0)
            return value;
        const stop = Math.round((value - root.min) / root.stepSize);
        return Math.min(root.max, Math.max(root.min, root.min + stop * root.stepSize));
    }
    // Applies the typed text; false, with the reason shown, when it is refused.
    function applyTyped(): bool {
        if (!root.hasTyped)
            return true;
        if (!root.viewModel.type(typed.text, root.min, root.max, root.unit))
            return false;
        root.choose(root.snapped(root.viewModel.value));
        typed.clear();
        return true;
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
            text: root.viewModel.valueText(root.viewModel.value, root.unit)
            font.pixelSize: 15
            color: Theme.dark
        }
    }
    Slider {
        id: slider
        objectName: "trimmerSlider"
        Layout.fillWidth: true
        from: root.min
        to: root.max
        value: root.viewModel.value
        stepSize: root.stepSize
        snapMode: Slider.SnapAlways
        // The arrow keys: one step each.
        onMoved: root.choose(slider.value)

        // Takes every press, mouse or touch, so the slider never jumps to it.
        MouseArea {
            id: track
            objectName: "trimmerTrack"
            anchors.fill: parent
            preventStealing: true
            property bool dragging: false
            property real grabOffset: 0
            function valueAtX(x: real): real {
                const position = Math.max(0, Math.min(1, (x - slider.leftPadding) / slider.availableWidth));
                const raw = root.min + position * (root.max - root.min);
                const stops = Math.round((raw - root.min) / root.stepSize);
                return Math.max(root.min, Math.min(root.max, root.min + stops * root.stepSize));
            }
            onPressed: mouse => {
                slider.forceActiveFocus();
                const handle = slider.handle;
                const onHandle = mouse.x >= handle.x - 8 && mouse.x <= handle.x + handle.width + 8;
                if (onHandle) {
                    track.dragging = true;
                    track.grabOffset = mouse.x - (handle.x + handle.width / 2);
                    return;
                }
                const next = root.viewModel.stepToward(track.valueAtX(mouse.x), root.stepSize, root.min, root.max);
                if (next !== root.viewModel.value)
                    root.choose(next);
            }
            onPositionChanged: mouse => {
                if (!track.dragging)
                    return;
                const next = track.valueAtX(mouse.x - track.grabOffset);
                if (next !== root.viewModel.value)
                    root.choose(next);
            }
            onReleased: track.dragging = false
            onCanceled: track.dragging = false
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        OrvatoTextField {
            id: typed
            objectName: "trimmerTyped"
            Layout.preferredWidth: 120
            placeholderText: root.viewModel.valueText(root.viewModel.value, "")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onAccepted: root.applyTyped()
        }
        Text {
            objectName: "trimmerRange"
            Layout.fillWidth: true
            text: root.viewModel.rangeText(root.min, root.max, root.unit) + ", Enter to apply"
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.grey
        }
    }
    Text {
        objectName: "trimmerTypedError"
        Layout.fillWidth: true
        visible: root.viewModel.typedError !== ""
        text: root.viewModel.typedError
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        color: Theme.error
    }
}
