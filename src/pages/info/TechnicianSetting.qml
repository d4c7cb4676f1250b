pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "TECHNICIAN": the name every report, settings file and session the program
// keeps is stamped with, and the report dialog starts with. Only shown while
// ORVATO_TECHNICIAN gives it.
Flickable {
    id: root

    objectName: "TechnicianSetting"
    readonly property TechnicianCubit cubit: TechnicianCubit {}
    readonly property bool fixed: root.cubit.state.fromEnvironment

    clip: true
    contentHeight: column.implicitHeight + 48
    ScrollBar.vertical: OrvatoScrollbar {}
    Component.onDestruction: root.cubit.close()

    ColumnLayout {
        id: column
        x: Platform.desktop ? 24 : 20
        y: 24
        width: Platform.desktop ? Math.min(root.width - 48, 820) : root.width - 40
        spacing: 14
        Text {
            text: "Technician"
            font.bold: true
            font.pixelSize: 22
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: Theme.text
            text: "Your name goes on every commissioning report, settings file and session the program keeps in its archive, "
                  + "and the report dialog starts with it."
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            OrvatoTextField {
                id: field
                objectName: "technicianField"
                Layout.fillWidth: true
                maximumLength: 80
                text: root.cubit.state.name
                readOnly: root.fixed
                placeholderText: "Name and surname"
                onAccepted: {
                    if (!root.fixed)
                        root.cubit.save(field.text);
                }
            }
            OrvatoButton {
                objectName: "saveTechnician"
                text: "Save"
                enabled: !root.fixed && field.text.trim() !== root.cubit.state.name
                onClicked: root.cubit.save(field.text)
            }
        }
        Text {
            objectName: "technicianFromEnvironment"
            visible: root.fixed
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 14
            color: Theme.grey
            text: "Given by ORVATO_TECHNICIAN on this computer: change it there."
        }
    }
}
