pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// "Connection lost": the board dropped during a session; back to the connection screen.
OrvatoDialog {
    id: root

    // Why, when the plain loss does not say it all (another board answered).
    property string reason

    objectName: "Connection lost"
    title: "Connection lost"
    width: Math.min(parent.width - 32, 564)
    closePolicy: Popup.NoAutoClose
    contentItem: Text {
        objectName: "connectionLostText"
        wrapMode: Text.WordWrap
        text: (root.reason ? root.reason + "\n" : "") + "The device has been disconnected and the session has been stopped.\nPlease go to the home page and start a new session."
        font.pixelSize: 15
    }
    footer: DialogButtonBox {
        OrvatoButton {
            objectName: "Go to home"
            text: "Go to home"
            onClicked: {
                root.close();
                Navigation.replaceWith("connection");
            }
        }
    }
}
