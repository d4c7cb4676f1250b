pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// Shows its content only while a session runs; a warning otherwise.
Item {
    id: root

    default property alias content: holder.data
    readonly property bool active: AppCubit.state.activeSession

    implicitWidth: root.active ? holder.childrenRect.width : warning.implicitWidth
    implicitHeight: root.active ? holder.childrenRect.height : warning.implicitHeight

    Item {
        id: holder
        anchors.fill: parent
        visible: root.active
    }

    ColumnLayout {
        id: warning
        objectName: "connectionPlaceholder"
        anchors.centerIn: parent
        visible: !root.active
        spacing: 12

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Icons.warning
            font.family: Theme.iconFont
            font.pixelSize: 96
            color: Theme.text
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 420
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: "You must be connected in order to use this feature."
            font.pixelSize: 16
        }
    }
}
