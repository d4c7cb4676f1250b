pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// A setting view in its dialog (desktop): every opening builds the view
// afresh, so it reads the board again.
OrvatoSettingsDialog {
    id: root

    objectName: "SettingDialog"
    property Component view
    confirmClose: (loader.item as SettingFrame)?.unsaved ?? false

    Item {
        width: root.availableWidth
        implicitHeight: loader.height + 40
        Loader {
            id: loader
            x: 24
            y: 20
            width: parent.width - 48
            sourceComponent: root.view
        }
    }
}
