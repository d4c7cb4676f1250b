pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "settings": the tabs "BASE" and "ADVANCED", while a session runs.
// The tabs change only by tapping them.
OrvatoScaffold {
    id: root

    objectName: "settings"
    title: "Settings"
    currentRoute: "settings"

    ConnectionPlaceholder {
        anchors.fill: parent
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            OrvatoTabBar {
                id: tabs
                Layout.fillWidth: true
                TabButton { objectName: "tab:BASE"; text: "BASE" }
                TabButton { objectName: "tab:ADVANCED"; text: "ADVANCED" }
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabs.currentIndex
                Rectangle {
                    color: Theme.surface
                    BaseSettingsTab { anchors.fill: parent }
                }
                Rectangle {
                    color: Theme.surface
                    AdvancedSettingsPage { anchors.fill: parent }
                }
            }
        }
    }
}
