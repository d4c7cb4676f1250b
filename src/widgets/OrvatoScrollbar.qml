pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// A scroll bar that is always shown on desktops and only while scrolling on phones.
ScrollBar {
    policy: Platform.desktop ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
}
