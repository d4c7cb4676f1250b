pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "ABOUT US": who makes the regulators, and the five links of the settings.
// A link without an address is shown but does nothing.
Flickable {
    id: root

    objectName: "AboutUs"
    readonly property AboutUsCubit cubit: AboutUsCubit {}
    readonly property var links: [
        {text: "Website", url: root.cubit.state.websiteUrl},
        {text: "Products", url: root.cubit.state.productsUrl},
        {text: "Downloads", url: root.cubit.state.downloadsUrl},
        {text: "FAQ", url: root.cubit.state.faqUrl},
        {text: "Contacts", url: root.cubit.state.contactsUrl}
    ]

    clip: true
    contentHeight: column.implicitHeight + 48
    ScrollBar.vertical: OrvatoScrollbar {}
    Component.onDestruction: root.cubit.close()

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: Math.min(root.width - 48, 820)
        spacing: 14
        Text {
            text: "About Us"
            font.bold: true
            font.pixelSize: 22
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignJustify
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: Theme.text
            text: "Orvato Regulators began in 1987 as a small workshop repairing excitation systems for the generators of "
                  + "local farms and quarries. Its first digital voltage regulator followed ten years later, and regulating "
                  + "synchronous alternators has been its whole business ever since."
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignJustify
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: Theme.text
            text: "Today some two hundred people design, build and test every regulator in our own plant, from the "
                  + "circuit boards to the final burn-in on a running alternator, and a network of service partners "
                  + "supports the machines that carry them on five continents."
        }
        Text {
            Layout.topMargin: 8
            text: "Explore our Website for more information:"
            font.pixelSize: 15
            color: Theme.text
        }
        Repeater {
            model: root.links
            RowLayout {
                id: line
                required property var modelData
                readonly property bool hasAddress: line.modelData.url.toString() !== ""
                spacing: 0
                Text {
                    text: " - "
                    font.pixelSize: 15
                    color: Theme.text
                }
                Text {
                    objectName: "link:" + line.modelData.text
                    text: line.modelData.text
                    font.pixelSize: 15
                    font.underline: true
                    color: Theme.dark
                    MouseArea {
                        anchors.fill: parent
                        enabled: line.hasAddress
                        cursorShape: line.hasAddress ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: root.cubit.openLink(line.modelData.url)
                    }
                }
            }
        }
    }
}
