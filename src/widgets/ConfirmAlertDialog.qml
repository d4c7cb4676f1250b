pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// A question with "No" and "Yes"; answered() carries the choice.
OrvatoDialog {
    id: root

    property string message
    signal answered(bool yes)

    modal: true
    anchors.centerIn: parent
    width: Math.min(parent.width - 32, 564)
    closePolicy: Popup.NoAutoClose
    // Content, not contentItem: ids inside a deferred contentItem are built at once.
    contentData: ScrollView {
        id: scroll
        width: root.availableWidth
        implicitHeight: Math.min(400, messageText.implicitHeight)
        Text {
            id: messageText
            width: scroll.availableWidth
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 15
        }
    }
    footer: DialogButtonBox {
        OrvatoTextButton {
            objectName: "No"
            text: "No"
            onClicked: { root.answered(false); root.close(); }
        }
        OrvatoTextButton {
            objectName: "Yes"
            text: "Yes"
            onClicked: { root.answered(true); root.close(); }
        }
    }
}
