pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The navigation drawer: logo, connected board, one row per section.
Rectangle {
    id: root

    property string currentRoute
    signal rowTapped()

    // The row of a route; -1 for a screen the drawer does not list.
    function rowOf(route: string): int {
        const items = AppCubit.menuItems;
        for (let i = 0; i < items.length; ++i) {
            if (items[i].routeName === route)
                return i;
        }
        return -1;
    }
    // The keyboard's way in when the drawer slides open: the current screen's row.
    function focusCurrentRow() {
        const row = rows.currentItem ? rows.currentItem : rows.itemAtIndex(0);
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason);
    }

    // A row the keyboard reached below the fold scrolls into view.
    function showRow(row: Item) {
        const top = row.mapToItem(column, 0, 0).y;
        if (top < scroller.contentY)
            scroller.contentY = top;
        else if (top + row.height > scroller.contentY + scroller.height)
            scroller.contentY = top + row.height - scroller.height;
    }

    // Rows a little lower on a short screen, so that every one is in sight.
    readonly property int rowHeight: root.height < 720 ? 54 : 64

    color: Theme.surface

    // The board line follows the session flag only.
    property string boardLine: "Not Connected"
    function refreshBoardLine() {
        root.boardLine = AppCubit.state.activeSession ? "Board: " + AppCubit.state.sessionName : "Not Connected";
    }
    property bool sessionActive: AppCubit.state.activeSession
    onSessionActiveChanged: refreshBoardLine()
    Component.onCompleted: refreshBoardLine()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            // A phone held sideways keeps its height for the rows.
            Layout.preferredHeight: Platform.desktop ? Theme.desktopAppBarHeight : (root.height < 720 ? 112 : 200)
            color: Theme.drawerHeader
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                Item { Layout.fillHeight: true }
                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredHeight: 48
                    Layout.preferredWidth: 200
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/logo.png"
                }
                Item { Layout.fillHeight: true }
                Text {
                    objectName: "boardLine"
                    Layout.alignment: Qt.AlignHCenter
                    text: root.boardLine
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.bold: true
                    color: Theme.dark
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }
        // Tab visits every row; the arrow keys move from the row that has the focus.
        // The report's row scrolls with the others: pinned below them, it lay
        // over the last rows on a short screen.
        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds
            // Only when the rows do not fit: the drawer has room for them on most screens.
            ScrollBar.vertical: OrvatoScrollbar { policy: ScrollBar.AsNeeded }
            Column {
                id: column
                width: scroller.width
                ListView {
                    id: rows
                    width: parent.width
                    height: contentHeight
                    interactive: false
                    keyNavigationEnabled: true // the arrows, though the drawer scrolls it
                    model: AppCubit.menuItems
                    currentIndex: root.rowOf(root.currentRoute)
                    delegate: MenuItemRow {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "menu:" + modelData.routeName
                        width: ListView.view.width
                        height: root.rowHeight
                        title: modelData.title
                        glyph: modelData.icon
                        selected: modelData.routeName === root.currentRoute
                        onActiveFocusChanged: {
                            if (row.activeFocus) {
                                rows.currentIndex = row.index;
                                root.showRow(row);
                            }
                        }
                        onActivated: {
                            root.rowTapped();
                            Navigation.replaceWith(modelData.routeName);
                        }
                    }
                }
                // Not a screen: a dialog over the current one, while there is a board to read.
                MenuItemRow {
                    objectName: "menu:commissioningReport"
                    width: parent.width
                    height: root.rowHeight
                    visible: AppCubit.state.isHardwareConnected
                    title: "Commissioning report"
                    glyph: Icons.report
                    onActiveFocusChanged: {
                        if (activeFocus)
                            root.showRow(this);
                    }
                    onActivated: {
                        root.rowTapped();
                        Navigation.openDialog("commissioningReport");
                    }
                }
                // How far the push to the company's fleet archive got; only with a fleet.
                Text {
                    objectName: "fleetStatus"
                    width: parent.width
                    visible: AppCubit.state.fleetStatus.length > 0
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 12
                    bottomPadding: 12
                    text: AppCubit.state.fleetStatus
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.grey
                }
            }
        }
    }
    Rectangle {
        visible: Platform.desktop
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.divider
    }
}
