pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// A question with "No" and "Yes"; answered() carries the choice, once. The
// focus starts on "No", and Escape answers "No": what is kept is the safe side.
OrvatoDialog {
    id: root

    property string message
    property bool given: false
    signal answered(bool yes)

    function answer(yes) {
        if (root.given)
            return;
        root.given = true;
        root.answered(yes);
        root.close();
    }

    modal: true
    anchors.centerIn: parent
    width: Math.min(parent.width - 32, 564)
    closePolicy: Popup.CloseOnEscape
    onAboutToShow: root.given = false
    onOpened: noButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: root.answer(false)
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
            id: noButton
            objectName: "No"
            text: "No"
            onClicked: root.answer(false)
        }
        OrvatoTextButton {
            objectName: "Yes"
            text: "Yes"
            onClicked: root.answer(true)
        }
    }
}
