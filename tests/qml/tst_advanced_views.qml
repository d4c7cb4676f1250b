import QtQuick
import QtQuick.Controls
import QtTest
import Orvato

// The expert views over the simulated board, which these tests never connect.
Item {
    id: root
    width: 800
    height: 600

    Component { id: monitor; RealtimeMonitoringWidget { width: 500 } }
    Component { id: configDialog; ConfigDialog { width: 500 } }
    Component { id: spy; SignalSpy {} }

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
    function shown(view, name) {
        const item = findNamed(view, name);
        return item !== null && item.visible;
    }

    TestCase {
        name: "RealtimeMonitoringWidget"
        when: windowShown
        function test_eachTextShowsItsLine_data() {
            return [
                {tag: "not a number", text: "abc", error: "Invalid register"},
                {tag: "odd", text: "3", error: "The register should be even"},
                {tag: "fourth word beyond the map", text: "806", error: "This register or one of the following is out of range"},
                {tag: "no board to read", text: "10", error: "Invalid register"},
            ];
        }
        function test_eachTextShowsItsLine(data) {
            const view = createTemporaryObject(monitor, root);
            compare(findNamed(view, "monitorAddress").placeholderText, "Insert value");
            findNamed(view, "monitorAddress").text = data.text;
            tryCompare(findNamed(view, "monitorError"), "text", data.error, 5000);
            verify(shown(view, "monitorError"));
            verify(!shown(view, "monitorTable"));
            findNamed(view, "monitorAddress").text = "";
            compare(findNamed(view, "monitorError").text, "");
            verify(!shown(view, "monitorError"));
        }
    }

    TestCase {
        name: "ConfigDialog"
        when: windowShown
        function test_aWordThatCannotBeReadOffersRetryAndNoSave_data() {
            return [{tag: "word 1", number: 1}, {tag: "word 2", number: 2}];
        }
        function test_aWordThatCannotBeReadOffersRetryAndNoSave(data) {
            const view = createTemporaryObject(configDialog, root, {configurationNumber: data.number});
            const closing = createTemporaryObject(spy, root, {target: view, signalName: "closeRequested"});
            compare(view.viewModel.configurationNumber, data.number);
            tryVerify(() => shown(view, "loadFailure"), 5000);
            verify(!shown(view, "loading"));
            verify(!shown(view, "saveButton"));
            compare(findNamed(view, "configFlags").count, 0);
            mouseClick(findNamed(view, "retry"));
            tryVerify(() => shown(view, "loadFailure"), 5000);
            compare(closing.count, 0);
        }
    }
}
