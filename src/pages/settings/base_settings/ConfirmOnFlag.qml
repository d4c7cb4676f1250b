pragma ComponentBehavior: Bound
import QtQuick
import Orvato

// Asks a setting's question each time its flag rises: "Yes" gives confirmed(),
// "No" or closing the question does nothing.
FlagWatcher {
    id: root

    property string title
    property string message
    signal confirmed()

    onRaised: {
        const dialog = Navigation.openDialog("confirm", {title: root.title, message: root.message});
        if (dialog)
            dialog.answered.connect(yes => {
                if (yes)
                    root.confirmed();
            });
    }
}
