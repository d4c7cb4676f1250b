pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// A dialog with a light-blue title bar and a close icon, over its content.
OrvatoDialog {
    id: root

    default property alias content: body.data

    modal: true
    anchors.centerIn: parent
    width: Platform.desktop ? parent.width / 2 : parent.width
    padding: 0
    topPadding: 0
    header: Rectangle {
        implicitHeight: 52
        color: Theme.light
        Text {
            anchors.centerIn: parent
            text: root.title
            textFormat: Text.PlainText
            color: Theme.onBrand
            font.pixelSize: 18
            font.bold: true
        }
        ToolButton {
            objectName: "closeDialog"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Text {
                text: Icons.close
                font.family: Theme.iconFont
                font.pixelSize: 24
                color: Theme.onBrand
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: root.close()
        }
    }
    // Content, not contentItem: ids inside a deferred contentItem are built at once.
    contentData: Item {
        id: body
        width: root.availableWidth
        implicitHeight: childrenRect.height
        implicitWidth: childrenRect.width
    }
}
