pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Glyphs of the "Material Icons" font.
QtObject {
    readonly property string chart: "\ue6e1"
    readonly property string wifi: "\ue63e"
    readonly property string warning: "\ue002"
    readonly property string warningRounded: "\ue160"
    readonly property string bell: "\ue7f4"
    readonly property string list: "\ue896"
    readonly property string home: "\ue88a"
    readonly property string chevronRight: "\ue5cc"
    readonly property string close: "\ue5cd"
    readonly property string menu: "\ue5d2"
    readonly property string check: "\ue5ca"
    readonly property string error: "\ue000"
    readonly property string expandMore: "\ue5cf"
    readonly property string expandLess: "\ue5ce"
    readonly property string chevronLeft: "\ue5cb"
    readonly property string filter: "\ue152"
    readonly property string save: "\ue161"
    readonly property string share: "\ue80d"
    readonly property string download: "\ue2c4"
    readonly property string upload: "\ue2c6"
    readonly property string checkCircle: "\ue86c"
    readonly property string arrowUpward: "\ue5d8"
    readonly property string arrowDownward: "\ue5db"
    readonly property string arrowForward: "\ue5e1"
    readonly property string language: "\ue894"
    readonly property string camera: "\ue412"
    readonly property string pause: "\ue034"
    readonly property string play: "\ue037"
    readonly property string report: "\ue873" // description
}
