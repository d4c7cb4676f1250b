pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// What a setting view shows instead of its controls when the board's values
// could not be read: the reason and "Retry". No Save is offered, so nothing
// the board did not give can be written.
ColumnLayout {
    id: root

    property string error
    signal retry()

    objectName: "loadFailure"
    spacing: 12
    MessageBox {
        Layout.fillWidth: true
        type: MessageBox.Type.Error
        text: "Could not read this setting from the board: " + root.error
    }
    // While the link is tried again a retry would reach no board: none is offered.
    OrvatoButton {
        objectName: "retry"
        Layout.alignment: Qt.AlignHCenter
        visible: !AppCubit.state.reconnecting
        enabled: visible
        text: "Retry"
        onClicked: root.retry()
    }
    Text {
        objectName: "retryBoardAway"
        Layout.alignment: Qt.AlignHCenter
        visible: AppCubit.state.reconnecting
        text: "The board is away: reconnecting…"
        font.pixelSize: 15
        color: Theme.error
    }
}
