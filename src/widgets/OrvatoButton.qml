pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// The program's raised button: light (default) or dark, white text, flat.
MaterialElevatedButton {
    property bool dark: false

    buttonColor: dark ? Theme.dark : Theme.light
}
