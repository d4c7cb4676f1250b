pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// A full-width choice of one option among a few: one segment per option text,
// the selected one highlighted (none when selectedIndex is -1). Tapping a
// segment asks for it; the view passes selectedIndex from its state.
RowLayout {
    id: root

    property list<string> options
    property int selectedIndex: -1
    signal changed(int index)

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
        }
    }
}
