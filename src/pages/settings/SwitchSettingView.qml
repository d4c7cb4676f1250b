pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvato

// The view of every switch setting (frequency, LAMS), all of it from its
// holder: the question, the choices while the switch is on, and Save while
// something changed.
SettingFrame {
    id: root

    required property SwitchSettingCubit cubit

    loading: root.cubit.state.loading
    unsaved: root.cubit.state.modified
        && (root.cubit.state.saveButtonState === SaveButtonState.READY || root.cubit.state.saveButtonState === SaveButtonState.ERROR)
    loadError: root.cubit.state.loadError
    onRetry: root.cubit.retry()

    Question {
        Layout.fillWidth: true
        text: root.cubit.question
        value: root.cubit.state.on
        onChanged: value => root.cubit.setOn(value)
    }
    SegmentedView {
        Layout.fillWidth: true
        visible: root.cubit.state.on && root.cubit.choices.length > 0
        options: root.cubit.choices
        selectedIndex: root.cubit.state.choice
        onChanged: index => root.cubit.choose(index)
    }
    SaveButton {
        Layout.fillWidth: true
        visible: root.cubit.state.modified
        buttonState: root.cubit.state.saveButtonState
        onPressed: root.cubit.save()
    }
}
