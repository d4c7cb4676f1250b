pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvato

// A raised button in the given colour, with an optional icon glyph before its text.
Button {
    id: root

    property color buttonColor: Theme.light
    property string iconGlyph

    Material.foreground: Theme.onBrand
    // Enter presses a focused button as Space does, once per key press.
    Keys.onPressed: event => {
        if (Keyboard.presses(event))
            root.clicked();
    }
    font.capitalization: Font.MixedCase
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 44
        radius: 4
        color: root.down ? Qt.darker(root.buttonColor, 1.15) : root.buttonColor
        opacity: root.enabled ? 1 : 0.5
    }
    contentItem: RowLayout {
        spacing: 8
        Text {
            visible: root.iconGlyph !== ""
            text: root.iconGlyph
            font.family: Theme.iconFont
            font.pixelSize: 20
            color: Theme.onBrand
        }
        Text {
            Layout.fillWidth: true
            text: root.text
            font: root.font
            color: Theme.onBrand
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    FocusRing { shown: root.visualFocus }
}
