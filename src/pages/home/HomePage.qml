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
            const state = AppCubit.state;
            AppCubit.clearDisconnectedDialog();
            Navigation.openDialog("connectionLost", {"reason": state.disconnectedReason, "savedText": state.lostSessionText, "sessionPath": state.lostSessionPath});
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        BlueBar {
            Layout.fillWidth: true
            visible: !AppCubit.state.reconnecting
            text: AppCubit.state.activeSession ? "Connected" : "Disconnected"
        }
        // The disk refuses the recording: said once, for as long as the session lasts.
        MessageBox {
            objectName: "recordingFailure"
            Layout.fillWidth: true
            visible: AppCubit.state.activeSession && AppCubit.state.recordingFailure !== ""
            type: MessageBox.Type.Error
            text: "This session is not being saved: " + AppCubit.state.recordingFailure
        }
        // The session's link dropped: it is tried again while the time lasts.
        Rectangle {
            id: reconnectingBar

            // A phone puts the time and "Stop" under the message.
            readonly property bool narrow: width < 480

            objectName: "reconnectingBar"
            Layout.fillWidth: true
            implicitHeight: Math.max(45, reconnectingRow.implicitHeight + 8)
            visible: AppCubit.state.reconnecting
            color: Theme.dark

            GridLayout {
                id: reconnectingRow

                anchors.centerIn: parent
                columns: reconnectingBar.narrow ? 2 : 3
                columnSpacing: 16
                rowSpacing: 0
                Text {
                    objectName: "reconnectingText"
                    Layout.columnSpan: reconnectingBar.narrow ? 2 : 1
                    Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
                    text: "Connection lost: reconnecting…"
                    color: Theme.onBrand
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    objectName: "reconnectTimeLeft"
                    Layout.alignment: Qt.AlignVCenter
                    text: AppCubit.state.reconnectSecondsLeft + " s left"
                    color: Theme.onBrand
                    font.pixelSize: 16
                }
                OrvatoButton {
                    objectName: "Stop"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Stop"
                    onClicked: AppCubit.stopReconnecting()
                }
            }
        }
        HomePageChartAndHeader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: root.sessionViewModel
        }
    }
}
