pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// The app bar's lower strip: session duration and the four shortcuts.
Item {
    id: root

    property bool isCommunicationPage: false
    readonly property var state: AppCubit.state

    implicitHeight: 62

    OrvatoSessionDuration {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        seconds: root.state.activeSessionTimer
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.bottom: Platform.desktop ? parent.bottom : undefined
        anchors.verticalCenter: Platform.desktop ? undefined : parent.verticalCenter
        spacing: 4

        OrvatoAppBarIcon {
            objectName: "Communications"
            label: "Communications"
            glyph: root.isCommunicationPage ? Icons.chart : (root.state.activeSession ? Icons.wifi : Icons.warning)
            onActivated: Navigation.replaceWith(root.isCommunicationPage ? "home" : "communication")
        }
        OrvatoAppBarIcon {
            objectName: "Notifications"
            label: "Notifications"
            glyph: Icons.bell
            badgeCount: root.state.activeAlarmCount
            onActivated: Navigation.replaceWith("alarms")
        }
        OrvatoAppBarIcon {
            objectName: "Status"
            label: "Status"
            glyph: Icons.list
            onActivated: Navigation.openDialog("status")
        }
        OrvatoAppBarIcon {
            objectName: "Home"
            label: "Home"
            glyph: Icons.home
            onActivated: Navigation.replaceWith("connection")
        }
    }
}
