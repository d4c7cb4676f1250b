pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// "Error" with a message and "Ok".
OrvatoDialog {
    id: root

    property string message

    objectName: "Error"
    title: "Error"
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent.width - 32, 564)
    // Content, not contentItem: ids inside a deferred contentItem are built at once.
    contentData: ScrollView {
        id: scroll
        width: root.availableWidth
        implicitHeight: Math.min(400, messageText.implicitHeight)
        Text {
            id: messageText
            objectName: "errorMessage"
            width: scroll.availableWidth
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 15
        }
    }
    footer: DialogButtonBox {
        OrvatoTextButton {
            objectName: "Ok"
            text: "Ok"
            onClicked: root.close()
        }
    }
}
