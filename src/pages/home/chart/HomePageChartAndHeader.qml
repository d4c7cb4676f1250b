pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The dashboard's chart over its tiles. Desktop, or tiles in a row: the tiles
// take their own height and the chart the rest. Stacked tiles on a phone: a
// third of the height, never less than their own, and the chart the rest.
ColumnLayout {
    id: root

    required property ChartControlsViewModel viewModel

    spacing: 8
    ChartBody {
        Layout.fillWidth: true
        Layout.fillHeight: true
        viewModel: root.viewModel
        isArchive: false
    }
    ChartControls {
        id: tiles
        Layout.fillWidth: true
        Layout.minimumHeight: implicitHeight
        Layout.preferredHeight: tiles.columns > 1 ? implicitHeight : Math.max(implicitHeight, (root.height - root.spacing) / 3 - 16)
        Layout.margins: 8
        viewModel: root.viewModel
        isArchive: false
    }
}
