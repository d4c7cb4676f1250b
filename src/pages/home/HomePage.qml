pragma ComponentBehavior: Bound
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

    readonly property HomePageSessionViewModel sessionViewModel: HomePageSessionViewModel {}
    // Only the dashboard on top of the stack answers the flag: one that is
    // being replaced must leave it to the next dashboard.
    readonly property FlagWatcher connectionLost: FlagWatcher {
        flag: AppCubit.state.showDisconnectedDialog && root.StackView.status === StackView.Active
        onRaised: {
            AppCubit.clearDisconnectedDialog();
            Navigation.openDialog("connectionLost");
        }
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
            viewModel: root.sessionViewModel
        }
    }
}
