pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// One shortcut of the app bar: icon over label on desktops, icon alone on
// phones, with an optional red badge counting something.
TileButton {
    id: root

    property string label
    property string glyph
    property int badgeCount: -1

    implicitWidth: Platform.desktop ? Math.max(64, caption.implicitWidth + 8) : 48
    implicitHeight: Platform.desktop ? 56 : 48
    color: "transparent"
    ringColor: Theme.onBrand
    ringMargin: 1 // the page below would cover a ring outside the bar

    Text {
        id: icon
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: Platform.desktop ? parent.top : undefined
        anchors.verticalCenter: Platform.desktop ? undefined : parent.verticalCenter
        anchors.topMargin: 4
        text: root.glyph
        font.family: Theme.iconFont
        font.pixelSize: 28
        color: Theme.onBrand

        Rectangle {
            objectName: root.objectName + "Badge"
            visible: root.badgeCount >= 1
            x: parent.width - width / 2 - 2
            y: -4
            width: Math.max(18, count.implicitWidth + 8)
            height: 18
            radius: 9
            color: Theme.badge
            Text {
                id: count
                anchors.centerIn: parent
                text: root.badgeCount
                color: Theme.onBrand
                font.pixelSize: 11
                font.bold: true
            }
        }
    }
    Text {
        id: caption
        visible: Platform.desktop
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: icon.bottom
        text: root.label
        color: Theme.onBrand
        font.pixelSize: 11
    }
    Accessible.name: root.label
}
