pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The route "archiveDetails" (argument: the session file): its start and
// length, its chart with the voltage line alone at first, and its export.
Page {
    id: root

    objectName: "archiveDetails"
    property var argument

    readonly property ArchiveDetailPageViewModel viewModel: ArchiveDetailPageViewModel {
        path: root.argument ? root.argument : ""
    }
    readonly property bool loaded: !root.viewModel.loading && root.viewModel.loadError === ""

    header: OrvatoAppBar {
        title: root.viewModel.startText
        hasSecondary: false
        showLeading: true
        leadingGlyph: Icons.chevronLeft
        leadingName: "back"
        onLeadingTapped: Navigation.close()
        actions: AppBarButton {
            objectName: "shareSession"
            enabled: root.loaded
            glyph: Platform.desktop ? Icons.save : Icons.share
            glyphSize: 24
            onClicked: root.viewModel.onShare()
        }
    }

    // Escape leaves the session as the back button does; a dialog open over
    // the page takes it first.
    Shortcut {
        sequence: "Esc"
        enabled: root.StackView.status === StackView.Active
        onActivated: Navigation.close()
    }

    Connections {
        target: root.viewModel
        function onExported(ok, message) {
            if (!ok)
                Navigation.openDialog("error", {message: "The session could not be exported: " + message});
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Loading {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            visible: root.viewModel.loading
        }
        MessageBox {
            Layout.fillWidth: true
            Layout.margins: 16
            visible: root.viewModel.loadError !== ""
            type: MessageBox.Type.Error
            text: "This session could not be read: " + root.viewModel.loadError
        }
        RowLayout {
            objectName: "archiveDetailHeader"
            Layout.fillWidth: true
            Layout.margins: 16
            visible: root.loaded
            ColumnLayout {
                spacing: 2
                Text { text: "Registration Date"; font.pixelSize: 13; color: Theme.grey }
                Text { text: root.viewModel.startText; font.pixelSize: 16; font.bold: true; color: Theme.dark }
            }
            Item { Layout.fillWidth: true }
            ColumnLayout {
                spacing: 2
                Text { Layout.alignment: Qt.AlignRight; text: "Session Time"; font.pixelSize: 13; color: Theme.grey }
                Text {
                    objectName: "sessionTime"
                    Layout.alignment: Qt.AlignRight
                    text: root.viewModel.sessionTimeText
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.dark
                }
            }
        }
        Repeater {
            model: root.loaded ? root.viewModel.loadStepTexts : []
            Text {
                required property string modelData
                objectName: "storedLoadStep"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                wrapMode: Text.WordWrap
                text: modelData
                font.pixelSize: 14
                color: Theme.text
            }
        }
        // As on the dashboard: the tiles at their own height, stacked ones a
        // third of the page at least, and the chart the rest.
        ChartBody {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.viewModel.loadError === ""
            viewModel: root.viewModel
            isArchive: true
        }
        ChartControls {
            id: tiles
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            Layout.preferredHeight: tiles.columns > 1 ? implicitHeight : Math.max(implicitHeight, (root.height - 120) / 3)
            Layout.margins: 8
            visible: root.loaded
            viewModel: root.viewModel
            isArchive: true
        }
    }
}
