pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// A translucent panel that softly blurs what lies behind it: the backdrop is
// sampled at a fraction of its size and scaled back up smoothly.
Item {
    id: root

    property Item backdrop
    default property alias content: holder.data

    clip: true
    ShaderEffectSource {
        anchors.fill: parent
        sourceItem: root.backdrop
        sourceRect: root.backdrop ? root.mapToItem(root.backdrop, 0, 0, root.width, root.height) : Qt.rect(0, 0, 0, 0)
        textureSize.width: Math.max(1, Math.round(root.width / 16))
        textureSize.height: Math.max(1, Math.round(root.height / 16))
        smooth: true
        live: true
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.frost
        radius: 0
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
