pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// A configuration word's bits in their dialog: Save closes it at once (the
// write goes on), the close icon closes it without writing.
OrvatoSettingsDialog {
    id: root

    objectName: "ConfigFlagsDialog"
    property int configurationNumber: 1

    title: "Configuration flags part " + root.configurationNumber + " NA"

    ConfigDialog {
        width: root.availableWidth
        configurationNumber: root.configurationNumber
        onCloseRequested: root.close()
    }
}
