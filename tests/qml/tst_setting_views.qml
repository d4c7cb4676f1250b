import QtQuick
import QtQuick.Controls
import QtTest
import Orvato

Item {
    id: root
    width: 800
    height: 600

    Component { id: saveButton; SaveButton { width: 400 } }
    Component { id: question; Question { width: 400; text: "Disconnect hardware trimmer?" } }
    Component { id: trimmer; Trimmer { width: 400; title: "Voltage"; unit: "V"; min: 150; max: 405; value: 230 } }
    Component { id: segmented; SegmentedView { width: 400; options: ["50 Hz", "60 Hz"] } }
    Component { id: spy; SignalSpy {} }
    Component {
        id: trimmerView
        TrimmerSettingView {
            width: 400
            trimmerTitle: "Set DROOP"
            min: 0
            max: 100
        }
    }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    TestCase {
        name: "SaveButton"
        when: windowShown
        function test_states_data() {
            return [
                {tag: "ready", state: SaveButtonState.READY, button: true, busy: false, outcome: ""},
                {tag: "loading", state: SaveButtonState.LOADING, button: false, busy: true, outcome: ""},
                {tag: "done", state: SaveButtonState.DONE, button: false, busy: false, outcome: "Successfully saved"},
                {tag: "error", state: SaveButtonState.ERROR, button: false, busy: false, outcome: "Could not save"},
            ];
        }
        function test_states(data) {
            const view = createTemporaryObject(saveButton, root, {buttonState: data.state});
            compare(view.height, 40);
            compare(findNamed(view, "saveButton").visible, data.button);
            compare(findNamed(view, "saveBusy").visible, data.busy);
            compare(findNamed(view, "saveOutcome").visible, data.outcome !== "");
            if (data.outcome !== "")
                compare(findNamed(view, "saveOutcomeText").text, data.outcome);
        }
        function test_onlyTheReadyButtonSaves() {
            const view = createTemporaryObject(saveButton, root);
            const pressed = createTemporaryObject(spy, root, {target: view, signalName: "pressed"});
            compare(findNamed(view, "saveButton").text, "SAVE");
            mouseClick(findNamed(view, "saveButton"));
            compare(pressed.count, 1);
            view.buttonState = SaveButtonState.DONE;
            mouseClick(view);
            compare(pressed.count, 1);
        }
    }

    TestCase {
        name: "Question"
        when: windowShown
        function test_tapAsksForTheOppositeAndKeepsNoState_data() {
            return [{tag: "off", value: false}, {tag: "on", value: true}];
        }
        function test_tapAsksForTheOppositeAndKeepsNoState(data) {
            const view = createTemporaryObject(question, root, {value: data.value});
            const changed = createTemporaryObject(spy, root, {target: view, signalName: "changed"});
            mouseClick(findNamed(view, "questionText"));
            mouseClick(findNamed(view, "questionSwitch"));
            compare(changed.count, 2);
            compare(changed.signalArguments[0][0], !data.value);
            compare(changed.signalArguments[1][0], !data.value);
            compare(findNamed(view, "questionSwitch").checked, data.value, "the switch shows the state it is given");
        }
    }

    TestCase {
        name: "Trimmer"
        when: windowShown
        function test_valueText_data() {
            return [
                {tag: "volts", value: 230, unit: "V", text: "230.0 V"},
                {tag: "one decimal", value: 12.25, unit: "%", text: "12.3 %"},
                {tag: "no unit", value: 3, unit: "", text: "3.0"},
            ];
        }
        function test_valueText(data) {
            const view = createTemporaryObject(trimmer, root, {value: data.value, unit: data.unit, min: 0, max: 400});
            compare(findNamed(view, "trimmerValue").text, data.text);
        }
        function test_aPressOnTheTrackMovesOneStopTowardIt() {
            const view = createTemporaryObject(trimmer, root, {min: 0, max: 100, value: 50, divisions: 10});
            const changed = createTemporaryObject(spy, root, {target: view, signalName: "changed"});
            const slider = findNamed(view, "trimmerSlider");
            // Press near the right end: one stop, not the end.
            mouseClick(slider, slider.width - slider.rightPadding - 2, slider.height / 2);
            compare(changed.count, 1);
            compare(changed.signalArguments[0][0], 60);
            compare(findNamed(view, "trimmerValue").text, "60.0 V");
            mouseClick(slider, slider.leftPadding + 2, slider.height / 2);
            compare(changed.signalArguments[1][0], 50);
        }
        function test_aContinuousSliderStepsByItsStep() {
            const view = createTemporaryObject(trimmer, root, {value: 230, step: 0.1});
            const changed = createTemporaryObject(spy, root, {target: view, signalName: "changed"});
            const slider = findNamed(view, "trimmerSlider");
            mouseClick(slider, slider.width - slider.rightPadding - 2, slider.height / 2);
            compare(changed.count, 1);
            fuzzyCompare(changed.signalArguments[0][0], 230.1, 1e-9);
        }
        function test_draggingTheHandleFollowsThePointer() {
            const view = createTemporaryObject(trimmer, root, {min: 0, max: 100, value: 50, step: 0.1});
            const changed = createTemporaryObject(spy, root, {target: view, signalName: "changed"});
            const slider = findNamed(view, "trimmerSlider");
            const handle = slider.handle;
            const x = handle.x + handle.width / 2;
            const y = slider.height / 2;
            mousePress(slider, x, y);
            mouseMove(slider, x + slider.availableWidth / 4, y);
            mouseRelease(slider, x + slider.availableWidth / 4, y);
            verify(changed.count >= 1);
            fuzzyCompare(changed.signalArguments[changed.count - 1][0], 75, 0.11);
        }
        function test_aTypedValueInRangeIsChosenAndOneOutsideIsRefused_data() {
            return [
                {tag: "in range", text: "300", chosen: 300, error: ""},
                {tag: "decimal", text: "251.5", chosen: 251.5, error: ""},
                {tag: "above", text: "1000", chosen: null, error: "Type a value from 150.0 to 405.0 V"},
                {tag: "comma", text: "251,5", chosen: null, error: "Type a value from 150.0 to 405.0 V, with a point before the decimals"},
                {tag: "exponent", text: "3e2", chosen: null, error: "Type a value from 150.0 to 405.0 V"},
            ];
        }
        function test_aTypedValueInRangeIsChosenAndOneOutsideIsRefused(data) {
            const view = createTemporaryObject(trimmer, root);
            const changed = createTemporaryObject(spy, root, {target: view, signalName: "changed"});
            const field = findNamed(view, "trimmerTyped");
            field.forceActiveFocus();
            field.text = data.text;
            keyClick(Qt.Key_Return);
            compare(changed.count, data.chosen === null ? 0 : 1);
            if (data.chosen !== null) {
                compare(changed.signalArguments[0][0], data.chosen);
                compare(findNamed(view, "trimmerValue").text, data.chosen.toFixed(1) + " V");
            }
            compare(findNamed(view, "trimmerTypedError").visible, data.error !== "");
            if (data.error !== "")
                compare(findNamed(view, "trimmerTypedError").text, data.error);
            compare(findNamed(view, "trimmerRange").text, "150.0 to 405.0 V, Enter to apply");
        }
        // With stops, a typed value lands on the nearest one, shown as Save writes it.
        function test_aTypedValueLandsOnAStop() {
            const view = createTemporaryObject(trimmer, root, {min: 1, max: 5, divisions: 4, value: 3, unit: ""});
            const changed = createTemporaryObject(spy, root, {target: view, signalName: "changed"});
            const field = findNamed(view, "trimmerTyped");
            field.forceActiveFocus();
            field.text = "3.4";
            keyClick(Qt.Key_Return);
            compare(changed.count, 1);
            compare(changed.signalArguments[0][0], 3);
            compare(findNamed(view, "trimmerValue").text, "3.0");
        }
    }

    TestCase {
        name: "SegmentedView"
        when: windowShown
        function test_tapAsksForThatSegment() {
            const view = createTemporaryObject(segmented, root, {selectedIndex: 0});
            const changed = createTemporaryObject(spy, root, {target: view, signalName: "changed"});
            compare(findNamed(view, "segment:50 Hz").selected, true);
            compare(findNamed(view, "segment:60 Hz").selected, false);
            mouseClick(findNamed(view, "segment:60 Hz"));
            compare(changed.count, 1);
            compare(changed.signalArguments[0][0], 1);
            compare(findNamed(view, "segment:60 Hz").selected, false, "the view shows what its state says");
        }
        function test_noSelection() {
            const view = createTemporaryObject(segmented, root, {selectedIndex: -1});
            compare(findNamed(view, "segment:50 Hz").selected, false);
            compare(findNamed(view, "segment:60 Hz").selected, false);
        }
    }

    TestCase {
        name: "TrimmerSettingView"
        when: windowShown
        function shown(view, name) {
            const item = findNamed(view, name);
            return item !== null && item.visible;
        }
        // What a setting view offers in each state: never Save while loading or after a failed read.
        function test_whatIsOffered_data() {
            return [
                {tag: "loading", props: {loading: true}, loading: true, failure: false, question: false, slider: false, save: false},
                {tag: "read failed", props: {loading: false, loadError: "Board disconnected", modified: true},
                 loading: false, failure: true, question: false, slider: false, save: false},
                {tag: "hardware trimmer", props: {loading: false, trimmerEnabled: true}, loading: false, failure: false, question: true, slider: false, save: false},
                {tag: "software, changed", props: {loading: false, trimmerEnabled: false, modified: true},
                 loading: false, failure: false, question: true, slider: true, save: true},
                {tag: "not offered now", props: {loading: false, unavailable: "Not now", modified: true},
                 loading: false, failure: false, question: false, slider: false, save: false},
            ];
        }
        function test_whatIsOffered(data) {
            const view = createTemporaryObject(trimmerView, root, data.props);
            compare(shown(view, "loading"), data.loading);
            compare(shown(view, "loadFailure"), data.failure);
            compare(shown(view, "questionSwitch"), data.question);
            compare(shown(view, "trimmerSlider"), data.slider);
            compare(shown(view, "saveButton"), data.save);
        }
        // A value typed without Enter is an edit: Save applies it before saving,
        // or refuses it with its reason and saves nothing.
        function test_saveAppliesATypedValueFirstOrRefusesIt_data() {
            return [
                {tag: "valid", text: "42", moved: [42], saved: 1, error: false},
                {tag: "outside", text: "420", moved: [], saved: 0, error: true},
            ];
        }
        function test_saveAppliesATypedValueFirstOrRefusesIt(data) {
            const view = createTemporaryObject(trimmerView, root, {loading: false, trimmerEnabled: false, value: 35});
            const moved = createTemporaryObject(spy, root, {target: view, signalName: "moved"});
            const saved = createTemporaryObject(spy, root, {target: view, signalName: "savePressed"});
            compare(shown(view, "saveButton"), false);
            findNamed(view, "trimmerTyped").text = data.text;
            verify(view.unsaved, "a typed value is an edit: Escape asks");
            compare(shown(view, "saveButton"), true);
            mouseClick(findNamed(view, "saveButton"));
            compare(moved.count, data.moved.length);
            if (data.moved.length > 0)
                compare(moved.signalArguments[0][0], data.moved[0]);
            compare(saved.count, data.saved);
            compare(shown(view, "trimmerTypedError"), data.error);
        }
        function test_retryAndTheSwitchAskForWhatTheTechnicianDid() {
            const failed = createTemporaryObject(trimmerView, root, {loading: false, loadError: "Board disconnected"});
            const retried = createTemporaryObject(spy, root, {target: failed, signalName: "retry"});
            mouseClick(findNamed(failed, "retry"));
            compare(retried.count, 1);

            const view = createTemporaryObject(trimmerView, root, {loading: false, trimmerEnabled: true});
            const switched = createTemporaryObject(spy, root, {target: view, signalName: "trimmerSwitched"});
            compare(findNamed(view, "questionSwitch").checked, false, "the switch says: not disconnected");
            mouseClick(findNamed(view, "questionSwitch"));
            compare(switched.count, 1);
            compare(switched.signalArguments[0][0], false, "disconnecting asks for the trimmer flag off");
        }
    }
}
