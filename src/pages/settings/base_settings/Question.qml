pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// One yes/no setting: the text over four fifths of the width, a switch at the
// right. Tapping the row or the switch asks for the opposite value; the row
// keeps no state of its own, the view passes `value` from its state.
Item {
    id: root

    property string text
    property bool value: false
    signal changed(bool value)

    implicitHeight: Math.max(48, label.implicitHeight + 16)
    implicitWidth: 320

    TapHandler {
        // The press is the row's alone: a passive grab would let a tile under
        // the dialog take the same tap and open its own setting.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.changed(!root.value)
    }
    RowLayout {
        anchors.fill: parent
        spacing: 8
        Text {
            id: label
            objectName: "questionText"
            Layout.preferredWidth: root.width * 4 / 5
            text: root.text
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: Theme.text
        }
        Item { Layout.fillWidth: true }
        OrvatoSwitch {
            objectName: "questionSwitch"
            checked: root.value
            // The switch shows the state, never its own toggle.
            onToggled: {
                checked = Qt.binding(() => root.value);
                root.changed(!root.value);
            }
        }
    }
}
