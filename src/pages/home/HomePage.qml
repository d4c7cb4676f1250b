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

    // Only the dashboard on top of the stack answers the flag: one that is
    // being replaced must leave it to the next dashboard.
    function checkDisconnection() {
        if (!AppCubit.state.showDisconnectedDialog || root.StackView.status !== StackView.Active)
            return;
        Qt.callLater(() => Navigation.openDialog("pages/home/ConnectionLostDialog.qml"));
        AppCubit.clearDisconnectedDialog();
    }
    Connections {
        target: AppCubit
        function onStateChanged() { root.checkDisconnection(); }
    }
    StackView.onActivated: checkDisconnection()
}
