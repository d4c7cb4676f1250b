import QtQuick
import Orvato

// The setting views of the base tab, as components a dialog or a tile builds
// afresh at every opening. Deliberately without bound component behaviour:
// the dialogs create these from the overlay, outside the tab's context, and
// none of them reaches an id of this file.
QtObject {
    readonly property Component voltage: Component { NumberSettingView { objectName: "VoltageSettings"; cubit: NumberSettingCubit { key: "voltage" } } }
    readonly property Component frequency: Component { SwitchSettingView { objectName: "FreqSetting"; cubit: SwitchSettingCubit { key: "frequency" } } }
    readonly property Component lams: Component { SwitchSettingView { objectName: "LAMSSetting"; cubit: SwitchSettingCubit { key: "lams" } } }
    readonly property Component softStart: Component { NumberSettingView { objectName: "SoftStartSettings"; cubit: NumberSettingCubit { key: "softStart" } } }
    readonly property Component overExcitation: Component { NumberSettingView { objectName: "OverExcitationSettings"; cubit: NumberSettingCubit { key: "overExcitation" } } }
    readonly property Component droop: Component { NumberSettingView { objectName: "DroopSettings"; cubit: NumberSettingCubit { key: "droop" } } }
    readonly property Component stability: Component { StabilitySetting {} }
    readonly property Component dump: Component { DumpSetting {} }
    readonly property Component vfSlope: Component { VFSlopeSetting {} }
    readonly property Component autotuning: Component { AutotuningSetting {} }
}
