pragma ComponentBehavior: Bound
import QtQuick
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
    // byKeyboard: pressed with Enter or Space after Tab, not tapped.
    signal leadingTapped(bool byKeyboard)

    // Back to the leading button, as the keyboard left it (a closed drawer).
    function focusLeading() {
        leading.forceActiveFocus(Qt.TabFocusReason);
    }

    color: Theme.dark
    implicitHeight: 56 + (hasSecondary ? 62 : 0)

    RowLayout {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        spacing: 8

        AppBarButton {
            id: leading
            objectName: root.leadingName
            visible: root.showLeading
            glyph: root.leadingGlyph
            onClicked: root.leadingTapped(leading.visualFocus)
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
