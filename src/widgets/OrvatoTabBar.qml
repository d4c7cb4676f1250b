pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvato

// Tabs on a light-blue strip with a white indicator under the selected one.
TabBar {
    Material.background: Theme.light
    Material.accent: Theme.onBrand
    Material.foreground: Theme.onBrand
}
