import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "home": connection strip, live chart and tiles, and the
// "Connection lost" dialog when the board drops during a session.
OrvatoScaffold {
    id: root

    objectName: "home"
    title: "Dashboard"
    currentRoute: "home"

    HomePageSessionViewModel {
        id: sessionViewModel
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        BlueBar {
            Layout.fillWidth: true
            text: AppCubit.state.activeSession ? "Connected" : "Disconnected"
        }
        HomePageChartAndHeader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: sessionViewModel
        }
    }

    function checkDisconnection() {
        if (!AppCubit.state.showDisconnectedDialog)
            return;
        Qt.callLater(() => Navigation.openDialog(connectionLost));
        AppCubit.clearDisconnectedDialog();
    }
    Connections {
        target: AppCubit
        function onStateChanged() { root.checkDisconnection(); }
    }
    Component.onCompleted: checkDisconnection()

    Component {
        id: connectionLost
        OrvatoDialog {
            id: dialog
            objectName: "Connection lost"
            title: "Connection lost"
            modal: true
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 564)
            closePolicy: Popup.NoAutoClose
            contentItem: Text {
                wrapMode: Text.WordWrap
                text: "The device has been disconnected and the session has been stopped.\nPlease go to the home page and start a new session."
                font.pixelSize: 15
            }
            footer: DialogButtonBox {
                OrvatoButton {
                    objectName: "Go to home"
                    text: "Go to home"
                    onClicked: {
                        dialog.close();
                        Navigation.replaceWith("connection");
                    }
                }
            }
        }
    }
}
