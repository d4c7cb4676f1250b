pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The frame of every setting view: "Loading..." while the board is read, the
// failure and "Retry" when it could not be, the view's controls otherwise.
// Controls are laid out top to bottom at the full width.
ColumnLayout {
    id: root

    property bool loading: true
    property string loadError
    signal retry()
    default property alias content: body.data
    readonly property bool ready: !root.loading && root.loadError === ""
    // Edits not written to the board yet: closing the view asks before it drops them.
    property bool unsaved: false

    spacing: 12
    Loading {
        Layout.alignment: Qt.AlignHCenter
        visible: root.loading
    }
    LoadFailure {
        Layout.fillWidth: true
        visible: !root.loading && root.loadError !== ""
        error: root.loadError
        onRetry: root.retry()
    }
    ColumnLayout {
        id: body
        Layout.fillWidth: true
        visible: root.ready
        spacing: 12
    }
}
