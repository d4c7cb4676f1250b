pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// The desktop view on desktops, the mobile view elsewhere.
Loader {
    property Component mobile
    property Component desktop

    sourceComponent: Platform.desktop ? desktop : mobile
}
