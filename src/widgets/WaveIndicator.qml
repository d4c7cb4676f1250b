pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// A busy indicator of five bars rising and falling in a wave, one cycle every 1200 ms.
Row {
    id: root

    property color color: Theme.light

    spacing: 4
    Repeater {
        model: 5
        Rectangle {
            id: bar
            required property int index
            width: 6
            height: 40
            radius: 2
            color: root.color
            transform: Scale { id: barScale; origin.y: 20; yScale: 0.4 }
            SequentialAnimation {
                running: root.visible
                loops: Animation.Infinite
                PauseAnimation { duration: bar.index * 120 }
                NumberAnimation { target: barScale; property: "yScale"; to: 1.0; duration: 300 }
                NumberAnimation { target: barScale; property: "yScale"; to: 0.4; duration: 300 }
                PauseAnimation { duration: 600 - bar.index * 120 }
            }
        }
    }
}
