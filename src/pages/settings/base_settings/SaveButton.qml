pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// A setting view's save bar, 40 pixels high, by the save button state: the
// "SAVE" button (READY), a busy wave (LOADING), "Successfully saved" (DONE) or
// "Could not save" (ERROR). Only READY offers a button, so a second save of
// the same view cannot start before the first has finished. A button not
// offered is also disabled: hidden alone, it would keep the keyboard's focus
// and answer Enter unseen.
Item {
    id: root

    property int buttonState: SaveButtonState.READY
    signal pressed()

    readonly property bool done: root.buttonState === SaveButtonState.DONE
    // While the link is tried again no save is offered: the board is away.
    readonly property bool boardAway: AppCubit.state.reconnecting

    implicitHeight: 40
    implicitWidth: 200

    OrvatoButton {
        objectName: "saveButton"
        anchors.fill: parent
        visible: root.buttonState === SaveButtonState.READY && !root.boardAway
        enabled: root.visible && root.buttonState === SaveButtonState.READY && !root.boardAway
        text: "SAVE"
        onClicked: root.pressed()
    }
    Text {
        objectName: "saveBoardAway"
        anchors.centerIn: parent
        visible: root.buttonState === SaveButtonState.READY && root.boardAway
        text: "The board is away: reconnecting…"
        font.pixelSize: 15
        font.bold: true
        color: Theme.error
    }
    WaveIndicator {
        objectName: "saveBusy"
        anchors.centerIn: parent
        visible: root.buttonState === SaveButtonState.LOADING
    }
    RowLayout {
        objectName: "saveOutcome"
        anchors.centerIn: parent
        visible: root.buttonState === SaveButtonState.DONE || root.buttonState === SaveButtonState.ERROR
        spacing: 8
        Text {
            text: root.done ? Icons.check : Icons.error
            font.family: Theme.iconFont
            font.pixelSize: 22
            color: root.done ? Theme.success : Theme.error
        }
        Text {
            objectName: "saveOutcomeText"
            text: root.done ? "Successfully saved" : "Could not save"
            font.pixelSize: 15
            font.bold: true
            color: root.done ? Theme.success : Theme.error
        }
    }
}
