pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvato

// The application root: theme, fonts, and the route table; starts on the connection screen.
ApplicationWindow {
    id: root

    width: Platform.desktop ? 1280 : 420
    height: Platform.desktop ? 800 : 860
    // The smallest at which every screen still lays out (a 1024 x 600 laptop fits).
    minimumWidth: Platform.desktop ? 800 : 320
    minimumHeight: Platform.desktop ? 540 : 480
    visible: true
    title: "Orvato"
    font.family: Theme.font
    Material.theme: Material.Light
    Material.primary: Theme.dark
    Material.accent: Theme.light

    FontLoader { source: "qrc:/assets/fonts/Nunito-Regular.ttf" }
    FontLoader { source: "qrc:/assets/fonts/Nunito-Bold.ttf" }
    FontLoader { source: "qrc:/assets/fonts/MaterialIcons-Regular.ttf" } // shipped: no machine needs it installed

    // Route names to screens; screens of later work join here when they exist.
    readonly property var routes: ({
        "home": homeRoute,
        "connection": connectionRoute,
        "settings": settingsRoute,
        "archive": archiveRoute,
        "archiveDetails": archiveDetailsRoute,
        "alarms": alarmsRoute,
        "alarmHistory": alarmHistoryRoute,
        "info": infoRoute,
        "invertedInfo": invertedInfoRoute,
        "helpParameters": helpParametersRoute,
        "communication": communicationRoute,
        "scanner": scannerRoute,
        "loadStepTest": loadStepTestRoute,
        "boardHistory": boardHistoryRoute
    })

    Component { id: homeRoute; HomePage {} }
    Component { id: connectionRoute; ConnectionPage {} }
    Component { id: settingsRoute; SettingsPage {} }
    Component { id: archiveRoute; ArchivePage {} }
    Component { id: archiveDetailsRoute; ArchiveDetailPage {} }
    Component { id: alarmsRoute; ActiveAlarmsPage {} }
    Component { id: alarmHistoryRoute; AlarmsInfoPage { title: "Alarms History" } }
    Component { id: infoRoute; InfoPage {} }
    Component { id: loadStepTestRoute; LoadStepTestPage {} }
    Component { id: boardHistoryRoute; BoardHistoryPage {} }
    Component { id: invertedInfoRoute; InfoPage { inverted: true } }
    Component { id: helpParametersRoute; HelpParametersPage {} }
    Component { id: communicationRoute; CommunicationPage {} }
    Component { id: scannerRoute; ScanBarcode {} }

    // Dialog names to dialogs, opened with Navigation.openDialog(name).
    readonly property var dialogs: ({
        "error": errorDialog,
        "disclaimer": disclaimerDialog,
        "sensingGain": sensingGainDialog,
        "connectionLost": connectionLostDialog,
        "status": statusDialog,
        "confirm": confirmDialog,
        "setting": settingDialog,
        "datePicker": datePickerDialog,
        "alarmLogEntry": alarmLogEntryDialog,
        "alarmStatistics": alarmStatisticsDialog,
        "configFlags": configFlagsDialog,
        "commissioningReport": commissioningReportDialog
    })

    Component { id: errorDialog; OrvatoErrorDialog {} }
    Component { id: disclaimerDialog; DisclaimerDialog {} }
    Component { id: sensingGainDialog; SensingGainSelectionDialog {} }
    Component { id: connectionLostDialog; ConnectionLostDialog {} }
    Component { id: statusDialog; StatusDialog {} }
    Component { id: confirmDialog; ConfirmAlertDialog {} }
    Component { id: settingDialog; SettingDialog {} }
    Component { id: datePickerDialog; DatePickerDialog {} }
    Component { id: alarmLogEntryDialog; AlarmLogEntryDialog {} }
    Component { id: alarmStatisticsDialog; AlarmStatisticsDialog {} }
    Component { id: configFlagsDialog; ConfigFlagsDialog {} }
    Component { id: commissioningReportDialog; CommissioningReportDialog {} }

    // Failures of work that outlives its view, such as a configuration word
    // whose dialog closed as its save started.
    Connections {
        target: ErrorReports
        function onReported(message: string) {
            Navigation.openDialog("error", {"message": message});
        }
    }

    // Where an exported file went, for a few seconds at the foot of the window.
    Connections {
        target: Notices
        function onShown(message: string) {
            noticeText.text = message;
            notice.open();
            noticeTimer.restart();
        }
    }
    Popup {
        id: notice
        objectName: "notice"
        parent: Overlay.overlay
        x: (root.width - width) / 2
        y: root.height - height - 24
        width: Math.min(root.width - 32, noticeText.implicitWidth + 32)
        implicitHeight: noticeText.implicitHeight + topPadding + bottomPadding
        padding: 12
        closePolicy: Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 4
            color: Theme.dark
        }
        // Content, not contentItem: ids inside a deferred contentItem are built at once.
        contentData: Text {
            id: noticeText
            objectName: "noticeText"
            width: notice.availableWidth
            color: Theme.onBrand
            font.pixelSize: 14
            elide: Text.ElideMiddle
        }
        Timer {
            id: noticeTimer
            interval: 6000
            onTriggered: notice.close()
        }
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: connectionRoute
    }

    Component.onCompleted: {
        Navigation.window = root;
        Navigation.overlay = root.Overlay.overlay;
        Navigation.routes = root.routes;
        Navigation.dialogs = root.dialogs;
        Navigation.stack = navigator;
    }
}
