pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "Connection lost": the board dropped during a session; back to the connection
// screen, or to the session just saved in the archive.
OrvatoDialog {
    id: root

    // Why, when the plain loss does not say it all (another board answered).
    property string reason
    // What became of the session ("… has been saved in the archive: FILE"), and its file.
    property string savedText
    property string sessionPath

    objectName: "Connection lost"
    title: "Connection lost"
    width: Math.min(parent.width - 32, 564)
    closePolicy: Popup.NoAutoClose
    contentItem: ColumnLayout {
        spacing: 12
        Text {
            objectName: "connectionLostText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: (root.reason ? root.reason + "\n" : "") + "The device has been disconnected and the session has been stopped.\nPlease go to the home page and start a new session."
            font.pixelSize: 15
        }
        Text {
            objectName: "connectionLostSaved"
            Layout.fillWidth: true
            visible: root.savedText !== ""
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            text: root.savedText
            font.pixelSize: 15
        }
    }
    footer: DialogButtonBox {
        OrvatoButton {
            objectName: "Open in archive"
            visible: root.sessionPath !== ""
            text: "Open in archive"
            onClicked: {
                const path = root.sessionPath;
                root.close();
                AppCubit.sessionLossAnswered();
                Navigation.replaceWith("archive");
                Navigation.open("archiveDetails", path);
            }
        }
        OrvatoButton {
            objectName: "Go to home"
            text: "Go to home"
            onClicked: {
                root.close();
                AppCubit.sessionLossAnswered();
                Navigation.replaceWith("connection");
            }
        }
    }
}
