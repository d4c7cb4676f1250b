pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The keys that press a focused control, said once: Enter, Return or Space,
// once for each time the key goes down. A held key repeats; a repeat must not
// press again, nor press whatever the first press moved the focus to (the
// Save under a question just answered).
QtObject {
    // True when the key event should press the control; every such key,
    // repeats included, is taken, so the control's own handling never sees it.
    function presses(event: KeyEvent): bool {
        const pressKey = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space;
        if (pressKey)
            event.accepted = true;
        return pressKey && !event.isAutoRepeat;
    }
}
