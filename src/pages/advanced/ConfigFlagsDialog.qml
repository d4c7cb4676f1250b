pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// A configuration word's bits in their dialog: Save closes it at once (the
// write goes on); Escape or the close icon close it without writing, after
// asking when bits were toggled.
OrvatoSettingsDialog {
    id: root

    objectName: "ConfigFlagsDialog"
    property int configurationNumber: 1

    title: "Configuration flags part " + root.configurationNumber + " NA"

    confirmClose: flags.unsaved

    ConfigDialog {
        id: flags
        width: root.availableWidth
        configurationNumber: root.configurationNumber
        onCloseRequested: root.close()
    }
}
