pragma ComponentBehavior: Bound
import QtQuick

// Acts once each time a state flag rises: raised() when `flag` turns true, or
// as the watcher starts with it already true. A holder's one-shot question (a
// hardware warning, a lost connection) is asked this way. raised() comes from
// the event loop, after the change that raised the flag has settled.
Timer {
    id: root

    property bool flag: false
    signal raised()

    interval: 0
    onFlagChanged: {
        if (root.flag)
            root.restart();
    }
    onTriggered: {
        if (root.flag)
            root.raised();
    }
    Component.onCompleted: {
        if (root.flag)
            root.restart();
    }
}
