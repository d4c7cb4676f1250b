pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The dashboard's chart over its tiles. Desktop: the tiles take their own
// height and the chart the rest. Phone: the chart two thirds, the tiles one.
ColumnLayout {
    id: root

    required property ChartControlsViewModel viewModel

    spacing: 8
    ChartBody {
        Layout.fillWidth: true
        Layout.fillHeight: Platform.desktop
        Layout.preferredHeight: Platform.desktop ? -1 : (root.height - root.spacing) * 2 / 3
        viewModel: root.viewModel
        isArchive: false
    }
    ChartControls {
        Layout.fillWidth: true
        Layout.fillHeight: !Platform.desktop
        Layout.minimumHeight: 0
        Layout.preferredHeight: Platform.desktop ? implicitHeight : (root.height - root.spacing) / 3
        Layout.margins: 8
        viewModel: root.viewModel
        isArchive: false
    }
}
