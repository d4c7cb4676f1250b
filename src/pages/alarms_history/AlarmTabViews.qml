import QtQuick
import Orvato

// The alarm history's tab views, as components the page's loader builds afresh
// at every visit of a tab. Deliberately without bound component behaviour: a
// loader may only build bound components in the context they were made in,
// and none of these reaches an id of this file.
QtObject {
    readonly property Component realtime: Component { RealtimeAlarmsTab {} }
    readonly property Component log: Component { AlarmLogTab {} }
    readonly property Component statistics: Component { AlarmStatisticsTab {} }
}
