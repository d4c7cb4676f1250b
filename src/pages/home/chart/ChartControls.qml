pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The three tiles under the chart: side by side on desktops, stacked on phones.
GridLayout {
    id: root

    required property ChartControlsViewModel viewModel
    property bool isArchive: false

    function withUnit(value: string, unit: string): string {
        return value === "" || unit === "" ? value : value + " " + unit;
    }
    // While the dashboard's link is tried again its values are the last ones read.
    function staleSince(line: int): string {
        return !root.isArchive && AppCubit.state.reconnecting ? model.readTimes[line] : "";
    }

    // A phone held sideways, or a small tablet, has the width for three tiles in a row.
    columns: Platform.desktop || width >= 720 ? 3 : 1
    rowSpacing: 4
    columnSpacing: 8

    ChartControlsModel {
        id: model
        viewModel: root.viewModel
        isArchive: root.isArchive
    }

    // Tab: the three tiles in reading order; each tile's switch is worked from its tile.
    ChartControlTile {
        id: volt
        Layout.fillWidth: true
        Layout.fillHeight: root.columns === 1
        label: "VOLT"
        seriesColor: Theme.voltage
        value: root.withUnit(model.values[0], model.units[0])
        active: root.viewModel.voltActive
        staleSince: root.staleSince(0)
        onActivated: root.viewModel.toggleVolt()
    }
    ChartControlTile {
        id: hertz
        Layout.fillWidth: true
        Layout.fillHeight: root.columns === 1
        label: "HERTZ"
        seriesColor: Theme.frequency
        value: root.withUnit(model.values[1], model.units[1])
        active: root.viewModel.hertzActive
        staleSince: root.staleSince(1)
        onActivated: root.viewModel.toggleHertz()
    }
    ChartControlTile {
        id: excitation
        Layout.fillWidth: true
        Layout.fillHeight: root.columns === 1
        label: "EXCITATION"
        seriesColor: Theme.excitation
        value: root.withUnit(model.values[2], model.units[2])
        active: root.viewModel.excitationActive
        staleSince: root.staleSince(2)
        onActivated: root.viewModel.toggleExcitation()
    }
}
