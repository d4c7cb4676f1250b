// The application-wide state the shell shows on every screen: board link,
// session and its length, active alarms, and whether the connection-lost
// dialog is due. Tears the connection down when the board is lost during a
// session. One instance for the life of the application; UI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "model/alarm.h"
#include "model/menu_item.h"
#include "pages/state_holder.h"
#include "repository/board_repository.h"

class QQmlEngine;
class QJSEngine;

namespace orvato {

class FleetService;

class AlarmReader;
class ConnectionManager;
class CurrentSessionRepository;
class ServiceRegistry;

struct AppState {
    Q_GADGET
    QML_VALUE_TYPE(appState)
    Q_PROPERTY(int activeSessionTimer MEMBER activeSessionTimer CONSTANT)
    Q_PROPERTY(int activeAlarmCount READ activeAlarmCount CONSTANT)
    Q_PROPERTY(QStringList activeAlarmDescriptions READ activeAlarmDescriptions CONSTANT)
    Q_PROPERTY(bool isHardwareConnected MEMBER isHardwareConnected CONSTANT)
    Q_PROPERTY(bool activeSession MEMBER activeSession CONSTANT)
    Q_PROPERTY(QString sessionName MEMBER sessionName CONSTANT)
    Q_PROPERTY(bool showDisconnectedDialog MEMBER showDisconnectedDialog CONSTANT)
    Q_PROPERTY(QString disconnectedReason MEMBER disconnectedReason CONSTANT)
    Q_PROPERTY(bool reconnecting MEMBER reconnecting CONSTANT)
    Q_PROPERTY(int reconnectSecondsLeft MEMBER reconnectSecondsLeft CONSTANT)
    Q_PROPERTY(QString recordingFailure MEMBER recordingFailure CONSTANT)
    Q_PROPERTY(QString lostSessionPath MEMBER lostSessionPath CONSTANT)
    Q_PROPERTY(QString lostSessionText MEMBER lostSessionText CONSTANT)
    Q_PROPERTY(QString fleetStatus MEMBER fleetStatus CONSTANT)
public:
    int activeSessionTimer = 0;
    QList<Alarm> activeAlarms;
    bool isHardwareConnected = false;
    bool activeSession = false;
    QString sessionName;
    bool showDisconnectedDialog = false;
    // Why the last session ended with its link, when the plain loss does not say it all.
    QString disconnectedReason;
    // The session's link dropped and is being tried again, for so many seconds more.
    bool reconnecting = false;
    int reconnectSecondsLeft = 0;
    // Why the session is not being saved; empty while it is.
    QString recordingFailure;
    // The session that ended with its link: its file (empty when none was
    // kept) and what the connection-lost dialog says of it.
    QString lostSessionPath;
    QString lostSessionText;
    QString fleetStatus; // how far the fleet's push got, or why there is none; empty when none was asked for

    int activeAlarmCount() const { return int(activeAlarms.size()); }
    QStringList activeAlarmDescriptions() const {
        QStringList out;
        for (const Alarm &a : activeAlarms) out << a.description;
        return out;
    }
    bool operator==(const AppState &) const = default;
};

class AppCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvato::AppState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QVariantList menuItems READ menuItems CONSTANT)
public:
    explicit AppCubit(ServiceRegistry &registry, QObject *parent = nullptr);
    ~AppCubit() override;
    // Created on first use from QML, over the global registry.
    static AppCubit *create(QQmlEngine *, QJSEngine *);

    const AppState &state() const { return _state.get(); }
    QVariantList menuItems() const;

    Q_INVOKABLE void refreshStreams();
    Q_INVOKABLE void clearDisconnectedDialog();
    // The technician answered the connection-lost dialog: the ended session's
    // length, kept on screen until then, is cleared.
    Q_INVOKABLE void sessionLossAnswered();
    // "Stop" while the link is tried again: the session ends as when the time runs out.
    Q_INVOKABLE void stopReconnecting();
    void close() override;

private:
    void _initialize();
    void _handleHardwareDisconnection(bool connected);
    void _showSessionLost();

    AlarmReader &_alarmReader;
    BoardRepository &_boardRepository;
    CurrentSessionRepository &_currentSessionRepository;
    ConnectionManager &_connectionManager;
    FleetService *_fleet = nullptr; // none in a registry made without one
    RegisterStream::Subscription _activeAlarmsSubscription;
    bool _alarmsFollowed = false; // refreshStreams() asked for the board's alarms
    bool _endingWithLoss = false;  // the session now ending was lost with its link
    Published<AppState> _state{this};
};

} // namespace orvato
