pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// An on/off switch drawn plainly (the style's handle shadow needs a GPU).
Switch {
    id: root

    property color activeColor: Theme.light

    // Enter toggles as Space does, with the signals of a press, once per key press.
    function press() {
        root.toggle();
        root.toggled();
        root.clicked();
    }
    Keys.onPressed: event => {
        if (Keyboard.presses(event))
            root.press();
    }

    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 20
        x: root.leftPadding
        y: (root.height - height) / 2
        radius: 10
        color: root.checked ? Qt.rgba(root.activeColor.r, root.activeColor.g, root.activeColor.b, 0.45) : Theme.flagOff
        Rectangle {
            width: 22
            height: 22
            radius: 11
            y: -1
            x: root.checked ? parent.width - width + 1 : -1
            color: root.checked ? root.activeColor : Theme.switchHandleOff
            border.color: root.checked ? root.activeColor : Theme.switchBorderOff
            Behavior on x { NumberAnimation { duration: 120 } }
        }
        FocusRing { shown: root.visualFocus }
    }
}
