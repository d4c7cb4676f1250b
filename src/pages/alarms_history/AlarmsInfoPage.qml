pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "alarmHistory": "Real Time", "Log" and "Statistics" while a
// session runs. Only the chosen tab exists: each visit of a tab builds its
// holder afresh, so the log and the statistics are read again.
OrvatoScaffold {
    id: root

    objectName: "alarmHistory"
    currentRoute: "alarmHistory"

    readonly property AlarmTabViews views: AlarmTabViews {}

    ConnectionPlaceholder {
        anchors.fill: parent
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            OrvatoTabBar {
                id: tabs
                Layout.fillWidth: true
                TabButton { objectName: "tab:Real Time"; text: "Real Time" }
                TabButton { objectName: "tab:Log"; text: "Log" }
                TabButton { objectName: "tab:Statistics"; text: "Statistics" }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.surface
                Loader {
                    anchors.fill: parent
                    // Only while a session runs: the holders read the board.
                    active: AppCubit.state.activeSession
                    sourceComponent: tabs.currentIndex === 0 ? root.views.realtime : tabs.currentIndex === 1 ? root.views.log : root.views.statistics
                }
            }
        }
    }

}
