import QtQuick
import QtQuick.Controls
import QtTest
import Orvato

Item {
    id: root
    width: 800
    height: 600

    Component { id: duration; OrvatoSessionDuration {} }
    Component { id: icon; OrvatoAppBarIcon { objectName: "Notifications"; label: "Notifications"; glyph: Icons.bell } }
    Component { id: messageBox; MessageBox {} }
    Component { id: confirm; ConfirmAlertDialog { title: "Delete"; message: "Sure?" } }
    Component { id: textButton; OrvatoTextButton { text: "Accept" } }
    Component { id: raisedButton; OrvatoButton { text: "Save" } }
    Component { id: onOff; OrvatoSwitch {} }
    Component { id: appBarButton; AppBarButton { glyph: Icons.menu } }
    Component { id: drawerRow; MenuItemRow { width: 300; title: "SETTINGS" } }
    Component { id: chartTile; ChartControlTile { width: 300; label: "VOLT"; value: "230 V" } }
    Component { id: placeholder; ConnectionPlaceholder { width: 400; height: 300; Text { objectName: "content"; text: "inside" } } }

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
        name: "SessionDuration"
        function test_format_data() {
            return [
                {tag: "59 s", seconds: 59, text: "00:00:59"},
                {tag: "one hour", seconds: 3600, text: "01:00:00"},
                {tag: "3725 s", seconds: 3725, text: "01:02:05"},
                {tag: "hours not wrapped", seconds: 360000, text: "100:00:00"},
            ];
        }
        function test_format(data) {
            const view = createTemporaryObject(duration, root, {seconds: data.seconds});
            compare(findNamed(view, "sessionDuration").text, data.text);
        }
    }

    TestCase {
        name: "AppBarIconBadge"
        function test_badge_data() {
            return [
                {tag: "no count", count: -1, shown: false},
                {tag: "no alarms", count: 0, shown: false},
                {tag: "one alarm", count: 1, shown: true},
            ];
        }
        function test_badge(data) {
            const view = createTemporaryObject(icon, root, {badgeCount: data.count});
            const badge = findNamed(view, "NotificationsBadge");
            compare(badge.visible, data.shown);
            if (data.shown)
                compare(badge.children[0].text, String(data.count));
        }
    }

    TestCase {
        name: "MessageBoxColours"
        function test_colours_data() {
            return [
                {tag: "success", type: MessageBox.Type.Success, colour: "#28a745"},
                {tag: "info", type: MessageBox.Type.Info, colour: "#00518b"},
                {tag: "warning", type: MessageBox.Type.Warning, colour: "#ffa000"},
                {tag: "error", type: MessageBox.Type.Error, colour: "#c62828"},
            ];
        }
        function test_colours(data) {
            const view = createTemporaryObject(messageBox, root, {type: data.type, text: "Saved"});
            verify(Qt.colorEqual(view.tint, data.colour));
            verify(Math.abs(view.color.a - 0.25) < 0.01, "the panel is the type's colour at 25 %");
        }
    }

    TestCase {
        name: "ConfirmAlertDialog"
        when: windowShown
        function test_answers_data() {
            return [{tag: "No", button: "No", answer: false}, {tag: "Yes", button: "Yes", answer: true}];
        }
        function test_answers(data) {
            const dialog = createTemporaryObject(confirm, root);
            const answers = [];
            dialog.answered.connect(yes => answers.push(yes));
            dialog.open();
            tryCompare(dialog, "opened", true);
            const button = findNamed(dialog.footer, data.button);
            verify(button);
            mouseClick(button);
            compare(answers, [data.answer]);
            tryCompare(dialog, "visible", false);
        }
        // The focus starts on "No", and Escape answers "No", once.
        function test_escapeAnswersNo() {
            const dialog = createTemporaryObject(confirm, root);
            const answers = [];
            dialog.answered.connect(yes => answers.push(yes));
            dialog.open();
            tryCompare(dialog, "opened", true);
            tryVerify(() => findNamed(dialog.footer, "No").activeFocus, 2000, "the focus starts on No");
            keyClick(Qt.Key_Escape);
            tryCompare(dialog, "visible", false);
            compare(answers, [false]);
        }
    }

    TestCase {
        name: "ConnectionPlaceholder"
        function test_hidesItsContentWithoutASession() {
            const view = createTemporaryObject(placeholder, root);
            compare(AppCubit.state.activeSession, false);
            verify(findNamed(view, "connectionPlaceholder").visible);
            verify(!findNamed(view, "content").visible);
        }
    }

    // The keyboard alone: Tab shows where the focus is, Enter and Space press.
    // Buttons and switches say "clicked"; tiles (app-bar shortcuts, drawer
    // rows, chart tiles) "activated".
    TestCase {
        name: "KeyboardPress"
        when: windowShown
        function test_press_data() {
            return [
                {tag: "text button, Return", component: textButton, key: Qt.Key_Return},
                {tag: "text button, Enter", component: textButton, key: Qt.Key_Enter},
                {tag: "text button, Space", component: textButton, key: Qt.Key_Space},
                {tag: "raised button, Return", component: raisedButton, key: Qt.Key_Return},
                {tag: "switch, Return", component: onOff, key: Qt.Key_Return},
                {tag: "app-bar button, Return", component: appBarButton, key: Qt.Key_Return},
                {tag: "app-bar button, Space", component: appBarButton, key: Qt.Key_Space},
                {tag: "app-bar shortcut, Return", component: icon, key: Qt.Key_Return, signalName: "activated"},
                {tag: "drawer row, Enter", component: drawerRow, key: Qt.Key_Enter, signalName: "activated"},
                {tag: "drawer row, Space", component: drawerRow, key: Qt.Key_Space, signalName: "activated"},
                {tag: "chart tile, Return", component: chartTile, key: Qt.Key_Return, signalName: "activated"},
                {tag: "chart tile, Space", component: chartTile, key: Qt.Key_Space, signalName: "activated"},
            ];
        }
        function test_press(data) {
            const control = createTemporaryObject(data.component, root);
            const clicks = createTemporaryObject(signalSpy, root, {target: control, signalName: data.signalName || "clicked"});
            const ring = findNamed(control, "focusRing");
            verify(ring);
            verify(!ring.visible, "no ring without the focus");
            control.forceActiveFocus(Qt.TabFocusReason);
            verify(ring.visible, "the ring shows the keyboard's focus");
            const checkedBefore = control.checked;
            keyClick(data.key);
            compare(clicks.count, 1);
            if (control.checkable)
                compare(control.checked, !checkedBefore);
        }
    }
    Component { id: signalSpy; SignalSpy {} }
}
