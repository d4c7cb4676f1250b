pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "connection": choose USB or Wi-Fi, accept the disclaimer, connect,
// choose the sensing scale; or disconnect and return to the dashboard.
Page {
    id: root

    objectName: "connection"

    readonly property ConnectionPageCubit cubit: ConnectionPageCubit {
        onConnectFinished: (ok, detail) => {
            if (!ok) {
                // The advice names the link that was tried.
                const message = root.source === ConnectionPageCubit.Wifi
                    ? "Unable to connect, please try again. If the issue still persists, please make sure the board is turned on and that this computer is connected to the board's Wi-Fi network."
                    : "Unable to connect, please try again. If the issue still persists, please make sure the board is turned on and correctly connected to the alternator via usb.";
                Navigation.openDialog("error", {"message": detail ? message + "\n\n" + detail : message});
                return;
            }
            AppCubit.refreshStreams();
            const gain = Navigation.openDialog("sensingGain") as SensingGainSelectionDialog;
            root.gainDialog = gain;
            gain.chosen.connect(value => root.cubit.requestSensingGain(value));
            root.cubit.requestBoardSensingGain();
        }
        onBoardSensingGainRead: gain => {
            if (root.gainDialog)
                root.gainDialog.current = gain;
        }
        onSensingGainFinished: ok => {
            if (root.gainDialog)
                root.gainDialog.close();
            if (ok)
                Navigation.replaceWith("home");
            else
                Navigation.openDialog("error", {"message": "Error while setting voltage sensing scale. The connection to the board will be interrupted. Please try again."});
        }
    }
    property SensingGainSelectionDialog gainDialog: null

    property int source: ConnectionPageCubit.Usb

    function startConnecting(source: int) {
        root.source = source;
        const disclaimer = Navigation.openDialog("disclaimer");
        disclaimer.accepted.connect(() => root.cubit.requestConnect(source));
    }

    ConnectionPageBackground {
        id: background
        anchors.fill: parent
    }

    FrostedGlassWidget {
        id: panel
        backdrop: background
        width: Platform.desktop ? Math.min(700, root.width) : root.width
        height: Platform.desktop ? Math.min(650, root.height) : root.height
        anchors.centerIn: parent

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 32
            spacing: 24

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 90
                Layout.preferredWidth: 320
                fillMode: Image.PreserveAspectFit
                source: "qrc:/assets/logo-white.png"
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.onBrand
                font.pixelSize: Platform.desktop ? 15 : 18
                font.bold: !Platform.desktop
                text: Platform.desktop
                      ? "Please use the USB cable/Wi-Fi network to connect your device to Orvato Selvo.\nSee the user manual for connection instructions with your specific Selvo model.\nThe Wi-Fi network password is “gravelon”."
                      : "STEADY VOLTAGE.\nWHEREVER THE POWER IS MADE."
            }
            Item { Layout.fillHeight: true }

            // Connected: disconnect or go back to the dashboard.
            ColumnLayout {
                objectName: "connectedContent"
                visible: root.cubit.state.isConnected
                // Hidden buttons must not keep the focus and answer a key unseen.
                enabled: visible
                Layout.fillWidth: true
                spacing: 12
                OrvatoConnectionButton {
                    objectName: "Disconnect"
                    text: "Disconnect"
                    onClicked: root.cubit.requestDisconnect()
                }
                OrvatoTextButton {
                    objectName: "Return to Dashboard"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Return to Dashboard"
                    font.pixelSize: 16
                    onClicked: Navigation.replaceWith("home")
                }
            }

            WaveIndicator {
                objectName: "connecting"
                visible: !root.cubit.state.isConnected && root.cubit.state.loading
                Layout.alignment: Qt.AlignHCenter
                color: Theme.onBrand
            }

            // Not connected: the ways in.
            ColumnLayout {
                objectName: "initialContent"
                visible: !root.cubit.state.isConnected && !root.cubit.state.loading
                enabled: visible
                Layout.fillWidth: true
                spacing: 12
                OrvatoConnectionButton {
                    objectName: Platform.desktop ? "Connect via USB" : "Scan Serial"
                    text: Platform.desktop ? "Connect via USB" : "Scan Serial"
                    dark: !Platform.desktop
                    onClicked: {
                        if (Platform.desktop)
                            root.startConnecting(ConnectionPageCubit.Usb);
                        else
                            Navigation.open("invertedInfo");
                    }
                }
                OrvatoConnectionButton {
                    objectName: "Connect via Wi-Fi"
                    text: "Connect via Wi-Fi"
                    onClicked: root.startConnecting(ConnectionPageCubit.Wifi)
                }
                OrvatoTextButton {
                    objectName: "Work offline"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Work offline"
                    font.pixelSize: 16
                    onClicked: Navigation.replaceWith("home")
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
