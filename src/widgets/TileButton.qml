pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// A tile that works as a button: a click, or Enter or Space once Tab has
// brought the keyboard's focus to it, activates it. Only the keyboard gives a
// tile the focus, so the ring shows whenever it has it.
Rectangle {
    id: root

    readonly property bool pressed: area.pressed
    // Outside the tile, unless its neighbours or a clipping list touch it.
    property real ringMargin: -3
    property color ringColor: Theme.dark
    signal activated()

    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (Keyboard.presses(event))
            root.activated();
    }
    Accessible.role: Accessible.Button
    Accessible.onPressAction: root.activated()

    // Under the tile's own content: a switch inside it keeps its clicks.
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
    FocusRing {
        z: 1
        anchors.margins: root.ringMargin
        border.color: root.ringColor
        shown: root.activeFocus
    }
}
