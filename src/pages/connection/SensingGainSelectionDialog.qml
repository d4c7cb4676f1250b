pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvato

// "Voltage setpoint": the voltage sensing scale, low or high.
OrvatoDialog {
    id: root

    signal chosen(int gain)
    // The scale the board holds now (ConnectionPageCubit.High or Low), or -1
    // until it has been read: marked on the picture and said in words.
    property int current: -1
    readonly property string lowRange: "55V - 150V"
    readonly property string highRange: "150V - 405V"

    objectName: "Voltage setpoint"
    title: "Voltage setpoint"
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent.width - 32, 564)
    closePolicy: Popup.NoAutoClose
    // Content, not contentItem: ids inside a deferred contentItem are built at once.
    contentData: ColumnLayout {
        width: root.availableWidth
        spacing: 12
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Please select the voltage sensing scale."
            font.pixelSize: 15
        }
        Text {
            objectName: "currentScale"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: root.current !== -1
            text: root.current === ConnectionPageCubit.High
                  ? "The board is now on the High scale (" + root.highRange + ")."
                  : "The board is now on the Low scale (" + root.lowRange + ")."
            font.pixelSize: 15
        }
        Image {
            id: scale
            Layout.alignment: Qt.AlignHCenter
            // Narrower on a phone, never past the dialog's edge.
            Layout.preferredWidth: Math.min(360, root.availableWidth)
            Layout.preferredHeight: Layout.preferredWidth / 2
            fillMode: Image.PreserveAspectFit
            source: "qrc:/assets/sensing_gain.png"

            // The picture's two bars look like buttons: each half chooses its
            // scale, split where the bars meet (at 150 V, 41% across).
            readonly property real split: 0.413
            readonly property real paintedLeft: (width - paintedWidth) / 2
            readonly property real paintedTop: (height - paintedHeight) / 2
            MouseArea {
                objectName: "LowBar"
                x: scale.paintedLeft
                y: scale.paintedTop
                width: scale.paintedWidth * scale.split
                height: scale.paintedHeight
                cursorShape: Qt.PointingHandCursor
                onClicked: root.chosen(ConnectionPageCubit.Low)
                CurrentMark { visible: root.current === ConnectionPageCubit.Low }
            }
            MouseArea {
                objectName: "HighBar"
                x: scale.paintedLeft + scale.paintedWidth * scale.split
                y: scale.paintedTop
                width: scale.paintedWidth * (1 - scale.split)
                height: scale.paintedHeight
                cursorShape: Qt.PointingHandCursor
                onClicked: root.chosen(ConnectionPageCubit.High)
                CurrentMark { visible: root.current === ConnectionPageCubit.High }
            }
        }
    }
    footer: DialogButtonBox {
        OrvatoTextButton {
            objectName: "Low"
            text: "Low\n" + root.lowRange
            onClicked: root.chosen(ConnectionPageCubit.Low)
        }
        OrvatoTextButton {
            objectName: "High"
            text: "High\n" + root.highRange
            onClicked: root.chosen(ConnectionPageCubit.High)
        }
    }

    // A frame round the half of the picture that holds the board's scale: its
    // bar and figures, below the picture's caption.
    component CurrentMark: Rectangle {
        objectName: "currentMark"
        anchors.fill: parent
        anchors.topMargin: parent.height * 0.26
        color: "transparent"
        border.color: Theme.warning
        border.width: 3
        radius: 8
    }
}
