pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "SUPPORT": the maker's pages of an alternator by its serial number. On
// phones the search waits for the internet and the serial can be scanned.
Flickable {
    id: root

    objectName: "SupportWidget"
    readonly property SupportViewModel viewModel: SupportViewModel {}
    readonly property bool online: root.viewModel.ready && root.viewModel.connected

    clip: true
    contentHeight: (Platform.desktop ? desktop.implicitHeight : mobile.implicitHeight) + 48
    ScrollBar.vertical: OrvatoScrollbar {}
    Component.onDestruction: root.viewModel.close()

    // DesktopSupportWidget: no reachability check.
    ColumnLayout {
        id: desktop
        objectName: "DesktopSupportWidget"
        visible: Platform.desktop
        x: 24
        y: 24
        width: Math.min(root.width - 48, 820)
        spacing: 14
        Text {
            text: "Support"
            font.bold: true
            font.pixelSize: 22
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignJustify
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: Theme.text
            text: "Type your Serial number to find all the information and documents of your alternator.\n              "
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            OrvatoTextField {
                id: desktopSerial
                objectName: "serialField"
                Layout.fillWidth: true
                maximumLength: 50
                inputMethodHints: Qt.ImhPreferNumbers
            }
            OrvatoButton {
                objectName: "Search"
                text: "Search"
                iconGlyph: Icons.language
                onClicked: root.viewModel.pushWebViewPage(desktopSerial.text)
            }
        }
    }

    // MobileSupportWidget: follows the internet's reachability.
    ColumnLayout {
        id: mobile
        objectName: "MobileSupportWidget"
        visible: !Platform.desktop
        x: 20
        y: 24
        width: root.width - 40
        spacing: 14
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: Theme.text
            text: "Type your Serial number or Scan the barcode from the Nameplate with camera app to find all the information and documents of your alternator.\n"
        }
        Text {
            text: "SERIAL NUMBER"
            font.bold: true
            font.pixelSize: 14
            color: Theme.text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            TextField {
                id: mobileSerial
                objectName: "mobileSerialField"
                Layout.fillWidth: true
                font.pixelSize: 16
            }
            // The scanner fills the field with the first code it reads; it
            // works offline too. Shown once the scanner route exists.
            RoundButton {
                objectName: "scanButton"
                visible: Navigation.routes["scanner"] !== undefined
                implicitWidth: 52
                implicitHeight: 52
                contentItem: Text {
                    text: Icons.camera
                    font.family: Theme.iconFont
                    font.pixelSize: 24
                    color: Theme.dark
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: width / 2
                    color: Theme.surface
                    border.width: 3
                    border.color: root.online ? Theme.light : Theme.grey
                }
                onClicked: Navigation.open("scanner", {"target": mobileSerial})
            }
        }
        OrvatoButton {
            objectName: "mobileSearch"
            Layout.fillWidth: true
            text: "Search"
            enabled: root.online
            onClicked: root.viewModel.pushWebViewPage(mobileSerial.text)
        }
        Text {
            objectName: "offlineWarning"
            Layout.fillWidth: true
            visible: !root.online
            horizontalAlignment: Text.AlignJustify
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: Theme.error
            text: "It seems like you are connected to a network without internet access, be sure to be disconnected from the board and to have turned off wifi."
        }
    }
}
