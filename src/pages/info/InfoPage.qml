pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The routes "info" and "invertedInfo": "ABOUT US" and "SUPPORT", in reverse
// order (support first and opened first) for the inverted variant, then
// "TECHNICIAN". The tabs change only by tapping them.
OrvatoScaffold {
    id: root

    property bool inverted: false

    objectName: root.inverted ? "invertedInfo" : "info"
    title: "Info"
    currentRoute: "info"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        OrvatoTabBar {
            id: tabs
            Layout.fillWidth: true
            TabButton { objectName: "tab:" + text; text: root.inverted ? "SUPPORT" : "ABOUT US" }
            TabButton { objectName: "tab:" + text; text: root.inverted ? "ABOUT US" : "SUPPORT" }
            TabButton { objectName: "tab:" + text; text: "TECHNICIAN" }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.inverted && tabs.currentIndex < 2 ? 1 - tabs.currentIndex : tabs.currentIndex
            Rectangle {
                color: Theme.surface
                AboutUs { anchors.fill: parent }
            }
            Rectangle {
                color: Theme.surface
                SupportWidget { anchors.fill: parent }
            }
            Rectangle {
                color: Theme.surface
                TechnicianSetting { anchors.fill: parent }
            }
        }
    }
}
