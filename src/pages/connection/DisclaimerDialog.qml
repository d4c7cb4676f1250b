pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvato

// The liability disclaimer: "Accept" or "Decline" (also a tap outside).
OrvatoDialog {
    id: root

    signal accepted()
    signal declined()
    property bool answered: false

    objectName: "Disclaimer"
    title: "Disclaimer"
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent.width - 32, 564)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Content, not contentItem: ids inside a deferred contentItem are built at once.
    contentData: ScrollView {
        id: scroll
        width: root.availableWidth
        implicitHeight: Math.min(360, body.implicitHeight)
        Text {
            id: body
            width: scroll.availableWidth
            wrapMode: Text.WordWrap
            font.pixelSize: 14
            text: "The improper use of this application may cause errors or malfunction and also contains a risk of damage of people and/or assets/property.\nTherefore the use of this application requires knowledge, preparation and understanding of the risks in question.\nAll the necessary precautions according to the laws and regulations in force for work safety has to be considered.\nPressing the ACCEPT button below, you accept full liability for all the possible consequences of faults caused by use of this software tool.\nContact Orvato for any question on information."
        }
    }
    footer: DialogButtonBox {
        OrvatoTextButton {
            objectName: "Accept"
            text: "Accept"
            onClicked: { root.answered = true; root.close(); root.accepted(); }
        }
        OrvatoTextButton {
            objectName: "Decline"
            text: "Decline"
            onClicked: root.close()
        }
    }
    onClosed: if (!answered) declined()
}
