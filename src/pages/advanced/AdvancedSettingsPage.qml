pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The tab "ADVANCED": the configuration word dialogs, the register editor and
// the realtime monitor, behind a password asked once per run.
Item {
    id: root

    objectName: "AdvancedSettingsPage"
    readonly property AdvancedSettingsViewModel viewModel: AdvancedSettingsViewModel {}

    // The tab shown: the password field takes the keys at once.
    onVisibleChanged: {
        if (root.visible && !root.viewModel.hasEnteredPassword)
            passwordField.forceActiveFocus();
    }

    // A tap outside a field puts the keyboard away.
    TapHandler {
        onTapped: root.forceActiveFocus()
    }

    Flickable {
        id: list
        objectName: "advancedList"
        anchors.fill: parent
        visible: root.viewModel.hasEnteredPassword
        clip: true
        contentHeight: column.implicitHeight + 48
        ScrollBar.vertical: OrvatoScrollbar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: Math.min(list.width - 48, 720)
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                OrvatoButton {
                    objectName: "configPart1"
                    Layout.fillWidth: !Platform.desktop
                    Layout.preferredWidth: Platform.desktop ? 200 : -1
                    text: "Config part 1"
                    onClicked: Navigation.openDialog("configFlags", {"configurationNumber": 1})
                }
                OrvatoButton {
                    objectName: "configPart2"
                    Layout.fillWidth: !Platform.desktop
                    Layout.preferredWidth: Platform.desktop ? 200 : -1
                    text: "Config part 2"
                    onClicked: Navigation.openDialog("configFlags", {"configurationNumber": 2})
                }
            }

            Text {
                Layout.topMargin: 16
                text: "Relative Address"
                font.bold: true
                font.pixelSize: 16
                color: Theme.text
            }
            OrvatoTextField {
                id: addressField
                objectName: "addressField"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhPreferNumbers
                onTextChanged: root.viewModel.onEditRelativeAddress(addressField.text)
            }
            Text {
                objectName: "registerLine"
                Layout.fillWidth: true
                text: root.viewModel.registerDescription + " " + root.viewModel.registerUnit
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: Theme.grey
            }
            Text {
                Layout.topMargin: 8
                text: "Current value:"
                font.bold: true
                font.pixelSize: 16
                color: Theme.text
            }
            Text {
                objectName: "registerValue"
                Layout.fillWidth: true
                text: root.viewModel.registerValue
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.pixelSize: 16
                font.family: "monospace"
                color: Theme.text
            }

            ColumnLayout {
                objectName: "writeSection"
                Layout.fillWidth: true
                Layout.topMargin: 16
                visible: root.viewModel.editAvailable
                spacing: 8
                Text {
                    objectName: "valueLabel"
                    text: "Value " + (root.viewModel.registerType.length > 0 ? "(" + root.viewModel.registerType + ")" : "")
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 16
                    color: Theme.text
                }
                OrvatoTextField {
                    id: valueField
                    objectName: "valueField"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhPreferNumbers
                    onTextChanged: root.viewModel.onEditUIntValue(valueField.text)
                }
                Text {
                    objectName: "writeHint"
                    Layout.fillWidth: true
                    text: root.viewModel.writeHint
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    font.pixelSize: 13
                    font.family: root.viewModel.writeHintIsError ? Theme.font : "monospace"
                    color: root.viewModel.writeHintIsError ? Theme.error : Theme.grey
                }
                SaveButton {
                    objectName: "editorSave"
                    Layout.fillWidth: !Platform.desktop
                    Layout.preferredWidth: Platform.desktop ? 260 : -1
                    visible: root.viewModel.showSaveButton
                    buttonState: root.viewModel.saveButtonState
                    onPressed: root.viewModel.onSave()
                }
            }

            RealtimeMonitoringWidget {
                Layout.fillWidth: true
                Layout.topMargin: 24
            }
        }
    }

    // The password prompt over the darkened page; no confirm button: the
    // prompt goes as soon as the field holds the password.
    Rectangle {
        objectName: "passwordPrompt"
        anchors.fill: parent
        visible: !root.viewModel.hasEnteredPassword
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea {
            anchors.fill: parent // nothing under the prompt takes a touch
        }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            height: prompt.implicitHeight + 48
            radius: 8
            color: Theme.surface
            ColumnLayout {
                id: prompt
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 16
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Enter password to access advanced settings"
                    font.pixelSize: 16
                    color: Theme.text
                }
                OrvatoTextField {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    echoMode: TextInput.Password
                    passwordCharacter: "•"
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    // A right password needs no Enter; Enter on a wrong one says so.
                    property bool refused: false
                    onTextChanged: {
                        refused = false;
                        root.viewModel.onEditPassword(passwordField.text);
                    }
                    onAccepted: refused = !root.viewModel.hasEnteredPassword
                }
                Text {
                    objectName: "passwordRefused"
                    Layout.fillWidth: true
                    visible: passwordField.refused
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Wrong password, please try again"
                    font.pixelSize: 14
                    color: Theme.error
                }
            }
        }
    }
}
