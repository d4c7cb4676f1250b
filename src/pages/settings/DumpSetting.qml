pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// "SAVE / LOAD SETTINGS": comes with the expert tools.
Text {
    objectName: "DumpSetting"
    text: "Saving and loading all the settings at once is not available in this version."
    wrapMode: Text.WordWrap
    font.pixelSize: 15
    color: Theme.text
}
