pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The views of one number and a hardware trimmer switch (voltage, stability,
// droop, over-excitation; soft start without the switch): "Disconnect hardware
// trimmer?", the slider while the software value counts, and Save while
// something changed. Reconnecting the hardware trimmer asks first.
SettingFrame {
    id: root

    property bool hasHardwareSwitch: true
    property bool trimmerEnabled: false // the hardware trimmer is connected
    property real value
    property bool modified
    property int saveButtonState: SaveButtonState.READY
    property bool askHardware: false
    // A value typed and not applied counts as an edit too.
    readonly property bool typedPending: trimmer.visible && trimmer.hasTyped
    unsaved: (root.modified || root.typedPending) && (root.saveButtonState === SaveButtonState.READY || root.saveButtonState === SaveButtonState.ERROR)
    // Shown instead of the controls when the setting is not offered now.
    property string unavailable
    property string trimmerTitle
    property string unit
    property real min: 0
    property real max: 100
    property real step: 0.1
    property int divisions: 0
    // What the technician should know about the value read, above the slider.
    property string notice
    property string questionTitle
    property string questionMessage

    signal trimmerSwitched(bool enabled)
    signal moved(real value)
    signal savePressed()
    signal confirmed()

    MessageBox {
        objectName: "unavailable"
        Layout.fillWidth: true
        visible: root.unavailable !== ""
        type: MessageBox.Type.Warning
        text: root.unavailable
    }
    Question {
        Layout.fillWidth: true
        visible: root.unavailable === "" && root.hasHardwareSwitch
        text: "Disconnect hardware trimmer?"
        value: !root.trimmerEnabled
        onChanged: switchValue => root.trimmerSwitched(!switchValue)
    }
    MessageBox {
        objectName: "notice"
        Layout.fillWidth: true
        visible: root.unavailable === "" && !root.trimmerEnabled && root.notice !== ""
        type: MessageBox.Type.Info
        text: root.notice
    }
    Trimmer {
        id: trimmer
        Layout.fillWidth: true
        visible: root.unavailable === "" && !root.trimmerEnabled
        title: root.trimmerTitle.toUpperCase()
        unit: root.unit
        min: root.min
        max: root.max
        step: root.step
        divisions: root.divisions
        value: root.value
        onChanged: value => root.moved(value)
    }
    // Save writes what is shown: a typed value is applied first, or refused with its reason and nothing saved.
    SaveButton {
        Layout.fillWidth: true
        visible: root.unavailable === "" && (root.modified || root.typedPending)
        buttonState: root.saveButtonState
        onPressed: {
            if (trimmer.applyTyped())
                root.savePressed();
        }
    }
    ConfirmOnFlag {
        flag: root.askHardware
        title: root.questionTitle
        message: root.questionMessage
        onConfirmed: root.confirmed()
    }
}
