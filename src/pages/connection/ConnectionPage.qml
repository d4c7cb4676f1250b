pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The route "connection".
Page {
    id: root
    objectName: "connection"
}
