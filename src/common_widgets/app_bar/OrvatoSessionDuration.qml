pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// The session length as hh:mm:ss (hours not wrapped), with a caption on desktops.
Column {
    id: root

    property int seconds: 0

    function format(total) {
        const two = v => (v < 10 ? "0" : "") + v;
        return two(Math.floor(total / 3600)) + ":" + two(Math.floor(total / 60) % 60) + ":" + two(total % 60);
    }

    spacing: 0
    Text {
        objectName: "sessionDuration"
        text: root.format(root.seconds)
        color: Theme.onBrand
        font.pixelSize: Platform.desktop ? 28 : 20
        font.bold: true
    }
    Text {
        visible: Platform.desktop
        text: "Session duration"
        color: Theme.onBrand
        font.pixelSize: 11
    }
}
