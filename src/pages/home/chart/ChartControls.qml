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

    // Tab: the three tiles in reading order, then the three switches; Shift+Tab
    // back the same way. The tiles' own order would pair each tile with its switch.
    ChartControlTile {
        id: volt
        Layout.fillWidth: true
        Layout.fillHeight: !Platform.desktop
        label: "VOLT"
        seriesColor: Theme.voltage
        value: root.withUnit(model.values[0], model.units[0])
        active: root.viewModel.voltActive
        KeyNavigation.tab: hertz
        switchTab: hertz.lineSwitch
        switchBacktab: excitation
        onActivated: root.viewModel.toggleVolt()
    }
    ChartControlTile {
        id: hertz
        Layout.fillWidth: true
        Layout.fillHeight: !Platform.desktop
        label: "HERTZ"
        seriesColor: Theme.frequency
        value: root.withUnit(model.values[1], model.units[1])
        active: root.viewModel.hertzActive
        KeyNavigation.tab: excitation
        KeyNavigation.backtab: volt
        switchTab: excitation.lineSwitch
        switchBacktab: volt.lineSwitch
        onActivated: root.viewModel.toggleHertz()
    }
    ChartControlTile {
        id: excitation
        Layout.fillWidth: true
        Layout.fillHeight: !Platform.desktop
        label: "EXCITATION"
        seriesColor: Theme.excitation
        value: root.withUnit(model.values[2], model.units[2])
        active: root.viewModel.excitationActive
        KeyNavigation.tab: volt.lineSwitch
        KeyNavigation.backtab: hertz
        switchBacktab: hertz.lineSwitch
        onActivated: root.viewModel.toggleExcitation()
    }
}
