pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The dark-blue bar at the top: leading button, title, actions, and the
// optional lower strip at its bottom.
Rectangle {
    id: root

    property string title
    property bool hasSecondary: true
    property bool isCommunicationPage: false
    property bool showLeading: false
    // The leading button: the drawer's menu, or a page's way back.
    property string leadingGlyph: Icons.menu
    property string leadingName: "openDrawer"
    // Buttons at the right end of the title row.
    property alias actions: actionRow.data
    signal leadingTapped()

    color: Theme.dark
    implicitHeight: 56 + (hasSecondary ? 62 : 0)

    RowLayout {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        spacing: 8

        ToolButton {
            objectName: root.leadingName
            visible: root.showLeading
            contentItem: Text {
                text: root.leadingGlyph
                font.family: Theme.iconFont
                font.pixelSize: 26
                color: Theme.onBrand
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: root.leadingTapped()
        }
        Text {
            objectName: "appBarTitle"
            Layout.fillWidth: true
            Layout.leftMargin: root.showLeading ? 0 : 16
            text: root.title
            color: Theme.onBrand
            font.pixelSize: 22
            font.bold: true
        }
        Row {
            id: actionRow
            Layout.rightMargin: 8
            spacing: 4
        }
    }

    SecondaryAppBar {
        visible: root.hasSecondary
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 62
        isCommunicationPage: root.isCommunicationPage
    }
}
