pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Orvato

// Four corner marks around the scanner's window, each a fifth of the window's
// width and height long, in lines 2 px thick with slightly rounded bends.
Shape {
    id: root

    // The window the marks frame, in the parent's coordinates.
    property rect window
    readonly property real armX: root.window.width / 5
    readonly property real armY: root.window.height / 5
    readonly property real bend: 4

    anchors.fill: parent

    component Corner: ShapePath {
        id: corner
        // The corner's point and which way its arms run (+1 or -1).
        required property real cx
        required property real cy
        required property int dx
        required property int dy
        readonly property real arcX: corner.cx + corner.dx * corner.bend
        readonly property real arcY: corner.cy + corner.dy * corner.bend
        property real armX
        property real armY
        property real bend

        strokeColor: Theme.dark
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        startX: corner.cx
        startY: corner.cy + corner.dy * corner.armY
        PathLine { x: corner.cx; y: corner.arcY }
        PathQuad { x: corner.arcX; y: corner.cy; controlX: corner.cx; controlY: corner.cy }
        PathLine { x: corner.cx + corner.dx * corner.armX; y: corner.cy }
    }

    Corner { cx: root.window.x; cy: root.window.y; dx: 1; dy: 1; armX: root.armX; armY: root.armY; bend: root.bend }
    Corner { cx: root.window.x + root.window.width; cy: root.window.y; dx: -1; dy: 1; armX: root.armX; armY: root.armY; bend: root.bend }
    Corner { cx: root.window.x; cy: root.window.y + root.window.height; dx: 1; dy: -1; armX: root.armX; armY: root.armY; bend: root.bend }
    Corner { cx: root.window.x + root.window.width; cy: root.window.y + root.window.height; dx: -1; dy: -1; armX: root.armX; armY: root.armY; bend: root.bend }
}
