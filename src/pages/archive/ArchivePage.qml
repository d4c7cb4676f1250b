pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "archive": the stored sessions, newest first, with their filters.
// Desktops: a grid of tiles; phones: a list of rows. A tap opens the session.
OrvatoScaffold {
    id: root

    objectName: "archive"
    title: "Archive"
    currentRoute: "archive"

    // Made with the page: every visit reads the folder again.
    readonly property ArchiveViewModel viewModel: ArchiveViewModel {}

    // The session recorded now is the dashboard's live chart; a stored one opens here.
    function openSession(path, recording) {
        if (recording)
            Navigation.replaceWith("home");
        else
            Navigation.open("archiveDetails", path);
    }

    Connections {
        target: root.viewModel
        function onDatePickerRequested(picker) {
            const dialog = Navigation.openDialog("datePicker");
            if (dialog)
                dialog.picked.connect(date => root.viewModel.onDateInserted(date, picker));
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        BlueBar {
            Layout.fillWidth: true
            visible: !Platform.desktop
            text: "Choose log"
            Accessible.role: Accessible.Heading
        }
        ArchiveFilters {
            Layout.fillWidth: true
            viewModel: root.viewModel
        }
        Loading {
            objectName: "archiveLoading"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            visible: !root.viewModel.ready
        }
        Text {
            objectName: "noResults"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            visible: Platform.desktop && root.viewModel.ready && root.viewModel.shownCount === 0
            text: "No results"
            font.pixelSize: 16
            color: Theme.text
        }
        GridView {
            id: grid
            objectName: "archiveGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: Platform.desktop
            clip: true
            leftMargin: 8
            topMargin: 8
            cellWidth: (width - 16) / 3
            cellHeight: cellWidth / 2.5
            // Tab moves between the tiles; the arrows would take the focus off them to their cells.
            keyNavigationEnabled: false
            model: root.viewModel.sessions
            ScrollBar.vertical: OrvatoScrollbar { policy: ScrollBar.AlwaysOn }
            delegate: Item {
                id: cell
                required property string boardName
                required property string startText
                required property string path
                required property bool recording
                width: grid.cellWidth
                height: grid.cellHeight
                ArchiveTile {
                    anchors.fill: parent
                    anchors.margins: 8
                    boardName: cell.boardName
                    startText: cell.startText
                    recording: cell.recording
                    onActivated: root.openSession(cell.path, cell.recording)
                }
            }
        }
        ListView {
            id: list
            objectName: "archiveList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !Platform.desktop
            clip: true
            model: root.viewModel.sessions
            ScrollBar.vertical: OrvatoScrollbar {}
            delegate: MenuItemRow {
                id: row
                required property string boardName
                required property string startText
                required property string path
                required property bool recording
                objectName: "archiveRow:" + row.boardName
                width: ListView.view.width
                title: row.boardName + " - " + (row.recording ? "● Recording now" : row.startText)
                selected: row.recording
                onActivated: root.openSession(row.path, row.recording)
            }
        }
    }
}
