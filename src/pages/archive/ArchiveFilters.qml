pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// The archive's filters: a title bar with "Reset filters" and, while open, the
// board name field and the two date buttons. Open from the start on desktops;
// a tap on the title opens and closes it on phones.
Rectangle {
    id: root

    required property ArchiveViewModel viewModel

    objectName: "archiveFilters"
    color: Theme.filterBackground
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: "Filters selection"

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0
        Item {
            Layout.fillWidth: true
            implicitHeight: 40
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 8
                Text {
                    text: Icons.filter
                    font.family: Theme.iconFont
                    font.pixelSize: 22
                    color: Theme.light
                }
                Text {
                    text: "Filters"
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.light
                }
                Text {
                    visible: !Platform.desktop
                    text: root.viewModel.filterExpanded ? Icons.expandLess : Icons.expandMore
                    font.family: Theme.iconFont
                    font.pixelSize: 22
                    color: Theme.light
                }
                Item { Layout.fillWidth: true }
                OrvatoTextButton {
                    objectName: "Reset filters"
                    text: "Reset filters"
                    onClicked: root.viewModel.resetFilter()
                }
            }
            TapHandler {
                enabled: !Platform.desktop
                onTapped: root.viewModel.toggleFilterView()
            }
        }
        GridLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            visible: root.viewModel.filterExpanded
            columns: Platform.desktop ? 3 : 2
            columnSpacing: 12
            rowSpacing: 10
            TextField {
                id: nameField
                objectName: "boardNameField"
                Layout.fillWidth: true
                Layout.columnSpan: Platform.desktop ? 1 : 2
                placeholderText: "Board name..."
                background: Rectangle {
                    color: Theme.surface
                    border.color: Theme.light
                    radius: 4
                }
                leftPadding: 10
                onTextChanged: root.viewModel.onTextFilterChanged(nameField.text)
            }
            OrvatoButton {
                objectName: "startDateButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 45
                text: root.viewModel.dateStartButtonText
                onClicked: root.viewModel.onDateButtonPressed(ArchiveViewModel.Start)
            }
            OrvatoButton {
                objectName: "endDateButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 45
                text: root.viewModel.dateEndButtonText
                onClicked: root.viewModel.onDateButtonPressed(ArchiveViewModel.End)
            }
        }
    }

    // "Reset filters" empties the field through the published state.
    Connections {
        target: root.viewModel
        function onStateChanged() {
            if (root.viewModel.boardNameFilter === "" && nameField.text !== "")
                nameField.text = "";
        }
    }
    Component.onCompleted: {
        root.viewModel.setFilterExpanded(Platform.desktop);
        nameField.text = root.viewModel.boardNameFilter;
    }
}
