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
        onLeadingTapped: byKeyboard => {
            slideDrawer.fromKeyboard = byKeyboard;
            slideDrawer.open();
        }
    }

    Item {
        id: bodyHolder
        x: fixedDrawer.width
        y: appBar.height
        width: parent.width - fixedDrawer.width
        height: parent.height - appBar.height
    }

    // Phones only; never opened on desktops. Opened from the keyboard, its
    // rows take the focus, and the menu button has it back when it closes
    // without a row pressed (Escape).
    Drawer {
        id: slideDrawer

        property bool fromKeyboard: false

        width: Math.min(Theme.drawerWidth, root.width * 0.8)
        height: root.height
        interactive: !Platform.desktop
        focus: true
        onOpened: {
            if (slideDrawer.fromKeyboard)
                slideRows.focusCurrentRow();
        }
        // Not once closed: by then the window has taken the focus back without
        // the keyboard's mark, and the button would show no ring.
        onAboutToHide: {
            if (slideDrawer.fromKeyboard)
                appBar.focusLeading();
            slideDrawer.fromKeyboard = false;
        }
        OrvatoDrawer {
            id: slideRows
            anchors.fill: parent
            currentRoute: root.currentRoute
            onRowTapped: {
                slideDrawer.fromKeyboard = false; // the next screen or dialog takes the focus
                slideDrawer.close();
            }
        }
    }
}
