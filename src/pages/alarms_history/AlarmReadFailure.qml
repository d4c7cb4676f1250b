pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// What a tab shows when the board's alarm area could not be read: the reason
// and "Retry", rather than waiting for ever.
ColumnLayout {
    id: root

    property string what
    property string error
    signal retry()

    objectName: "readFailure"
    spacing: 12
    MessageBox {
        Layout.fillWidth: true
        type: MessageBox.Type.Error
        text: "Could not read the " + root.what + " from the board: " + root.error
    }
    OrvatoButton {
        objectName: "retry"
        Layout.alignment: Qt.AlignHCenter
        text: "Retry"
        onClicked: root.retry()
    }
}
