pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// A flat text button in the light colour.
Button {
    id: root

    flat: true
    // Enter presses a focused button as Space does, once per key press.
    Keys.onPressed: event => {
        if (Keyboard.presses(event))
            root.clicked();
    }
    font.capitalization: Font.MixedCase
    contentItem: Text {
        text: root.text
        font: root.font
        color: root.enabled ? Theme.light : Theme.grey
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    FocusRing { shown: root.visualFocus }
}
