pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// A dialog with a light-blue title bar and a close icon, over its content.
OrvatoDialog {
    id: root

    default property alias content: body.data
    // Set while closing would drop what the technician changed: Escape and the
    // close icon then ask first, and a press outside does not close.
    property bool confirmClose: false

    function requestClose() {
        if (!root.confirmClose) {
            root.close();
            return;
        }
        const question = Navigation.openDialog("confirm", {
            title: "Discard changes?",
            message: "Your changes have not been saved to the board. Close and discard them?"
        });
        if (question)
            question.answered.connect(yes => {
                if (yes) {
                    root.close();
                    return;
                }
                // Kept open: the focus goes to the view, not back to the control
                // that had it (often SAVE, with no ring shown), so the next Enter
                // presses nothing unseen.
                body.forceActiveFocus();
            });
    }

    modal: true
    closePolicy: root.confirmClose ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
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
            onClicked: root.requestClose()
        }
    }
    Shortcut {
        sequence: "Esc"
        enabled: root.opened && root.confirmClose
        onActivated: root.requestClose()
    }
    // Content, not contentItem: ids inside a deferred contentItem are built at once.
    contentData: Item {
        id: body
        width: root.availableWidth
        implicitHeight: childrenRect.height
        implicitWidth: childrenRect.width
    }
}
