pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// The frame of every screen. Desktop: the drawer always shown at the left, the
// app bar above the body. Phone: app bar on top, slide-in drawer.
Page {
    id: root

    property string currentRoute
    property bool hasSecondary: true
    property bool isCommunicationPage: false
    default property alias body: bodyHolder.data

    // Desktops only; the form factor is fixed for the run.
    OrvatoDrawer {
        id: fixedDrawer
        visible: Platform.desktop
        width: visible ? Theme.drawerWidth : 0
        height: parent.height
        currentRoute: root.currentRoute
    }

    OrvatoAppBar {
        id: appBar
        x: fixedDrawer.width
        width: parent.width - fixedDrawer.width
        height: Platform.desktop ? Theme.desktopAppBarHeight : implicitHeight
        title: root.title
        hasSecondary: root.hasSecondary
        isCommunicationPage: root.isCommunicationPage
        showLeading: !Platform.desktop
        onLeadingTapped: slideDrawer.open()
    }

    Item {
        id: bodyHolder
        x: fixedDrawer.width
        y: appBar.height
        width: parent.width - fixedDrawer.width
        height: parent.height - appBar.height
    }

    // Phones only; never opened on desktops.
    Drawer {
        id: slideDrawer
        width: Math.min(Theme.drawerWidth, root.width * 0.8)
        height: root.height
        interactive: !Platform.desktop
        OrvatoDrawer {
            anchors.fill: parent
            currentRoute: root.currentRoute
            onRowTapped: slideDrawer.close()
        }
    }
}
