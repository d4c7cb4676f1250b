pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// A full-width choice of one option among a few: one segment per option text,
// the selected one highlighted (none when selectedIndex is -1). Tapping a
// segment, or Enter or Space once Tab has brought the focus to it, asks for
// it; the view passes selectedIndex from its state.
RowLayout {
    id: root

    property list<string> options
    property int selectedIndex: -1
    signal changed(int index)

    // Hidden segments must not keep the focus and answer a key unseen.
    enabled: root.visible
    spacing: 0
    Repeater {
        model: root.options
        Rectangle {
            id: segment
            required property int index
            required property string modelData
            readonly property bool selected: segment.index === root.selectedIndex

            objectName: "segment:" + segment.modelData
            Layout.fillWidth: true
            implicitHeight: 40
            activeFocusOnTab: true
            Keys.onPressed: event => {
                if (Keyboard.presses(event))
                    root.changed(segment.index);
            }
            Accessible.role: Accessible.RadioButton
            Accessible.name: segment.modelData
            Accessible.checked: segment.selected
            color: segment.selected ? Theme.light : Theme.surface
            border.color: Theme.light
            Text {
                anchors.centerIn: parent
                text: segment.modelData
                font.pixelSize: 14
                font.bold: segment.selected
                color: segment.selected ? Theme.onBrand : Theme.light
            }
            TapHandler {
                gesturePolicy: TapHandler.ReleaseWithinBounds // the tap is the segment's alone, as a question row's
                onTapped: root.changed(segment.index)
            }
            FocusRing {
                z: 1
                anchors.margins: 2 // inside: the neighbours touch
                radius: 2
                shown: segment.activeFocus
            }
        }
    }
}
