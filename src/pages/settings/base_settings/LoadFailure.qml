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
    OrvatoButton {
        objectName: "retry"
        Layout.alignment: Qt.AlignHCenter
        text: "Retry"
        onClicked: root.retry()
    }
}
