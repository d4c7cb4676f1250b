pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Colours, fonts and sizes shared by every view.
QtObject {
    readonly property color dark: "#00518B"
    readonly property color light: "#1EB5D2"
    readonly property color grey: "#A4A7B4"
    readonly property color lightGrey: "#EEEEEE"
    readonly property color filterBackground: "#EFF1FA" // the archive's filter block
    readonly property color tilePressed: "#E3F4F8"  // a setting tile under the finger
    readonly property color divider: "#E0E0E0"
    readonly property color text: "#212121"
    readonly property color badge: "#D32F2F"
    readonly property color success: "#28A745"
    readonly property color info: "#00518B"
    readonly property color warning: "#FFA000"
    readonly property color error: "#C62828"
    // Line colours of the chart, matched by its tiles (the chart item draws the same three).
    readonly property color voltage: "#1EB5D2"
    readonly property color frequency: "#C2410C"
    readonly property color excitation: "#6C62CB"
    readonly property color stale: "#6B6E78"       // a value no longer live: readable, plainly not coloured as live
    readonly property color flagOff: "#BDBDBD"
    readonly property color pageBackground: "#F5F5F5"  // behind the white strips of a list page
    readonly property color headingRule: "black"       // under a table's column headings
    readonly property color drawerHeader: "#E3F4F8"
    readonly property color surface: "white"        // cards, dialogs, the drawer
    readonly property color onBrand: "white"        // text and icons on the brand colours
    readonly property color switchHandleOff: "#FAFAFA"
    readonly property color switchBorderOff: "#9E9E9E"
    readonly property color frost: Qt.rgba(0.0, 0.2, 0.35, 0.45)           // the connection panel over its backdrop
    readonly property color backdropHighlight: Qt.rgba(1, 1, 1, 0.55)
    readonly property color scannerBackground: "#37474F"            // behind the camera's preview, and all there is without one
    readonly property color scannerShade: Qt.rgba(0, 0, 0, 0.35)     // darkens the scanner's surround
    readonly property string font: "Nunito"
    readonly property string iconFont: "Material Icons"
    readonly property int drawerWidth: 304
    readonly property int desktopAppBarHeight: 142
    readonly property int dumpButtonWidth: 368     // the save and load buttons of the dump setting on desktops
}
