pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The tab "BASE": the ten settings, as a grid of tiles opening dialogs on
// desktops and as expandable tiles on phones.
Item {
    id: root

    // title, icon and view of each setting, in the order shown.
    readonly property var items: [
        {title: "VOLTAGE", icon: "qrc:/assets/volt.png", view: root.views.voltage},
        {title: "FREQUENCY", icon: "qrc:/assets/freq.png", view: root.views.frequency},
        {title: "LOAD ACCEPTANCE MODULE SYSTEM", icon: "qrc:/assets/lams.png", view: root.views.lams},
        {title: "SOFT START", icon: "qrc:/assets/soft_start.png", view: root.views.softStart},
        {title: "OVER EXCITATION PROTECTION", icon: "qrc:/assets/amp.png", view: root.views.overExcitation},
        {title: "DROOP / PARALLEL", icon: "qrc:/assets/droop.png", view: root.views.droop},
        {title: "STABILITY", icon: "qrc:/assets/stab.png", view: root.views.stability},
        {title: "SAVE / LOAD SETTINGS", icon: "qrc:/assets/dump.png", view: root.views.dump},
        {title: "V/F Slope", icon: "qrc:/assets/chart.png", view: root.views.vfSlope},
        {title: "AUTOTUNING", icon: "qrc:/assets/upgrade.png", view: root.views.autotuning}
    ]

    readonly property SettingViews views: SettingViews {}

    GridView {
        id: grid
        anchors.fill: parent
        visible: Platform.desktop
        objectName: "settingsGrid"
        clip: true
        leftMargin: 16
        topMargin: 16
        cellWidth: (width - 32) / 3
        cellHeight: cellWidth / 2
        // Tab moves between the tiles; the arrows would take the focus off them to their cells.
        keyNavigationEnabled: false
        model: root.items
        ScrollBar.vertical: OrvatoScrollbar {}
        delegate: Item {
            id: cell
            required property var modelData
            width: grid.cellWidth
            height: grid.cellHeight
            GridSettingWidget {
                anchors.fill: parent
                anchors.margins: 8
                title: cell.modelData.title
                icon: cell.modelData.icon
                view: cell.modelData.view
            }
        }
    }
    Flickable {
        id: list
        anchors.fill: parent
        visible: !Platform.desktop
        objectName: "settingsList"
        clip: true
        contentHeight: column.implicitHeight
        ScrollBar.vertical: OrvatoScrollbar {}
        // The tile just expanded, kept in view while its setting loads and grows.
        property Item following: null
        function follow() {
            if (list.following)
                list.contentY = Math.max(0, Math.min(list.following.y, list.contentHeight - list.height));
        }
        onContentHeightChanged: list.follow()
        onMovementStarted: list.following = null
        ColumnLayout {
            id: column
            width: list.width
            spacing: 0
            Repeater {
                model: root.items
                ExpandableSettingWidget {
                    id: tile
                    required property var modelData
                    Layout.fillWidth: true
                    title: tile.modelData.title
                    view: tile.modelData.view
                    onOpened: {
                        list.following = tile;
                        list.follow();
                    }
                }
            }
        }
    }
}
