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

    columns: Platform.desktop ? 3 : 1
    rowSpacing: 4
    columnSpacing: 8

    ChartControlsModel {
        id: model
        viewModel: root.viewModel
        isArchive: root.isArchive
    }

    ChartControlTile {
        Layout.fillWidth: true
        Layout.fillHeight: !Platform.desktop
        label: "VOLT"
        seriesColor: Theme.voltage
        value: root.withUnit(model.values[0], model.units[0])
        active: root.viewModel.voltActive
        onToggled: root.viewModel.toggleVolt()
    }
    ChartControlTile {
        Layout.fillWidth: true
        Layout.fillHeight: !Platform.desktop
        label: "HERTZ"
        seriesColor: Theme.frequency
        value: root.withUnit(model.values[1], model.units[1])
        active: root.viewModel.hertzActive
        onToggled: root.viewModel.toggleHertz()
    }
    ChartControlTile {
        Layout.fillWidth: true
        Layout.fillHeight: !Platform.desktop
        label: "EXCITATION"
        seriesColor: Theme.excitation
        value: root.withUnit(model.values[2], model.units[2])
        active: root.viewModel.excitationActive
        onToggled: root.viewModel.toggleExcitation()
    }
}
