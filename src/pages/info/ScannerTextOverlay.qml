pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// What to do, above and below the scanner's window.
Item {
    id: root

    // The window the texts sit around, in the parent's coordinates.
    property rect window

    anchors.fill: parent

    Text {
        objectName: "scannerTitle"
        x: 16
        width: root.width - 32
        y: root.window.y - height - 24
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Theme.onBrand
        font.bold: true
        font.pointSize: 20
        text: "Scan the barcode on the device"
    }
    Text {
        objectName: "scannerHint"
        x: 16
        width: root.width - 32
        y: root.window.y + root.window.height + 24
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Theme.onBrand
        font.pixelSize: 15
        text: "The barcode will be automatically detected\nwhen you position it inside the guide lines"
    }
}
