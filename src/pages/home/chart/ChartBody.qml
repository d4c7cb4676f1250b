pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// The session chart of a page's view model.
ChartPlot {
    id: root

    objectName: "chart"
    implicitHeight: 300
}
