pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// A glyph button of the app bar's title row (the drawer's menu, a way back, a
// page's action). Enter presses it as Space does; its ring is white on the bar.
ToolButton {
    id: root

    property string glyph
    property int glyphSize: 26

    Keys.onPressed: event => {
        if (Keyboard.presses(event))
            root.clicked();
    }
    contentItem: Text {
        text: root.glyph
        font.family: Theme.iconFont
        font.pixelSize: root.glyphSize
        color: Theme.onBrand
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    FocusRing {
        shown: root.visualFocus
        border.color: Theme.onBrand
    }
}
