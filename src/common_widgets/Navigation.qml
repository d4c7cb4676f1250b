pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Named-route navigation over the application's stack. The application root
// sets the stack, the route table and the window; screens navigate by name.
QtObject {
    id: root

    property var stack: null
    property var routes: ({})
    property var window: null
    property var overlay: null

    function build(name, argument) {
        const route = root.routes[name];
        if (route === undefined) {
            console.warn("[Navigation] no screen for the route " + name);
            return null;
        }
        return route;
    }
    // Pops the top-most route and pushes the named one.
    function replaceWith(name, argument) {
        const route = build(name, argument);
        if (route)
            root.stack.replace(root.stack.currentItem, route, argument ? {"argument": argument} : {});
    }
    // Pushes the named route on top.
    function open(name, argument) {
        const route = build(name, argument);
        if (route)
            root.stack.push(route, argument ? {"argument": argument} : {});
    }
    function close() {
        if (root.stack.depth > 1)
            root.stack.pop();
    }
    // Opens the named dialog ("error", "disclaimer", ...) above everything; it
    // is destroyed once closed. The application root declares the dialogs'
    // components, so a dialog outlives the screen that opened it, as "Go to
    // home" needs when it replaces that screen.
    property var dialogs: ({})
    function openDialog(name, properties) {
        const component = root.dialogs[name];
        if (!component) {
            console.warn("[Navigation] no dialog named " + name);
            return null;
        }
        const dialog = component.createObject(root.overlay, properties || {});
        if (!dialog)
            return null;
        dialog.closed.connect(() => dialog.destroy());
        dialog.open();
        return dialog;
    }
}
