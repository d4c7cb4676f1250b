import QtQuick
import QtQuick.Layouts
import Orvato

// The dashboard's chart over its tiles.
ColumnLayout {
    id: root

    required property ChartControlsViewModel viewModel

    spacing: 8
    ChartBody {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredHeight: 2
        viewModel: root.viewModel
        isArchive: false
    }
    ChartControls {
        Layout.fillWidth: true
        Layout.fillHeight: !Platform.desktop
        Layout.preferredHeight: Platform.desktop ? implicitHeight : 1
        Layout.margins: 8
        viewModel: root.viewModel
        isArchive: false
    }
}
