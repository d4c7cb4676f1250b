#include "app_cubit.h"

#include "fleet/fleet_service.h"
#include "repository/alarm_reader.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "model/session_filter.h"

#include <QDir>
#include "utils/service_registry.h"

namespace orvato {

AppCubit::AppCubit(ServiceRegistry &registry, QObject *parent)
    : StateHolder(registry, parent), _alarmReader(registry.get<AlarmReader>()), _boardRepository(registry.get<BoardRepository>()),
      _currentSessionRepository(registry.get<CurrentSessionRepository>()), _connectionManager(registry.get<ConnectionManager>()) {
    if (registry.contains<FleetService>()) _fleet = &registry.get<FleetService>();
    _initialize();
}

AppCubit::~AppCubit() = default;

AppCubit *AppCubit::create(QQmlEngine *, QJSEngine *) {
    // The registry must be set before QML first touches the singleton; in builds without
    // assertions the next line would dereference null.
    Q_ASSERT(ServiceRegistry::global());
    return new AppCubit(*ServiceRegistry::global());
}

QVariantList AppCubit::menuItems() const {
    QVariantList out;
    for (const MenuItem &item : drawerSections()) {
        // A board's history is the fleet's: without one there is nothing to show.
        if (item.routeName == QStringLiteral("boardHistory") && !(_fleet && _fleet->enabled())) continue;
        out << QVariant::fromValue(item);
    }
    return out;
}

void AppCubit::_initialize() {
    if (_fleet) {
        const auto onFleet = [this] { _state.update([this](AppState &s) { s.fleetStatus = _fleet->statusText(); }); };
        connect(_fleet, &FleetService::statusChanged, this, onFleet);
        onFleet();
    }
    // Each of these streams hands its present value to a new listener first.
    auto onSession = [this] {
        if (!_currentSessionRepository.isActiveSession()) return; // an ended session is timed no longer
        if (const auto session = _currentSessionRepository.latestSession())
            _state.update([&](AppState &s) { s.activeSessionTimer = int(session->durationSecs()); });
    };
    auto onActive = [this](bool active) {
        // The alarms, the time and the name were the board's: none outlives its session.
        const bool ended = _state.get().activeSession && !active;
        if (ended) {
            _activeAlarmsSubscription = {};
            _alarmsFollowed = false;
            // The store has finished the session's file by now.
            if (_fleet) _fleet->pushSoon();
        }
        // A session lost with its link keeps its length on screen until the
        // technician has read the dialog that says so.
        const bool keepLength = ended && _endingWithLoss;
        if (active) _endingWithLoss = false;
        _state.update([&](AppState &s) {
            s.activeSession = active;
            s.sessionName = active ? _currentSessionRepository.sessionName() : QString();
            if (active) {
                s.activeSessionTimer = 0;
                s.lostSessionPath.clear();
                s.lostSessionText.clear();
            }
            if (ended) {
                s.activeAlarms.clear();
                if (!keepLength) s.activeSessionTimer = 0;
            }
        });
    };
    auto onHardware = [this](bool connected) {
        _state.update([&](AppState &s) { s.isHardwareConnected = connected; });
        _handleHardwareDisconnection(connected);
    };
    QObject::connect(&_currentSessionRepository, &CurrentSessionRepository::sessionUpdated, this, onSession);
    QObject::connect(&_currentSessionRepository, &CurrentSessionRepository::activeSessionChanged, this, onActive);
    QObject::connect(&_boardRepository, &BoardRepository::hardwareConnectedChanged, this, onHardware);
    // The connection manager decides what a lost link does to the session: it
    // tears the session down (the dialog is due) or tries the link again.
    // Every second of it: the session's clock goes on while no reading comes.
    auto onReconnecting = [this] {
        _state.update([&](AppState &s) {
            s.reconnecting = _connectionManager.isReconnecting();
            s.reconnectSecondsLeft = _connectionManager.reconnectSecondsLeft();
            if (s.reconnecting && _currentSessionRepository.isActiveSession()) s.activeSessionTimer = int(_currentSessionRepository.elapsedSecs());
        });
    };
    QObject::connect(&_connectionManager, &ConnectionManager::reconnectingChanged, this, onReconnecting);
    QObject::connect(&_currentSessionRepository, &CurrentSessionRepository::recordingFailureChanged, this, [this] {
        _state.update([&](AppState &s) { s.recordingFailure = _currentSessionRepository.recordingFailure(); });
    });
    QObject::connect(&_connectionManager, &ConnectionManager::sessionLost, this, [this] { _showSessionLost(); });
    // The pollers went with the link: the board's alarms are followed afresh.
    QObject::connect(&_connectionManager, &ConnectionManager::sessionResumed, this, [this] {
        if (_alarmsFollowed) refreshStreams();
    });
    onActive(_currentSessionRepository.isActiveSession());
    onReconnecting();
    _state.update([&](AppState &s) { s.isHardwareConnected = _boardRepository.isHardwareConnected(); });
}

void AppCubit::_handleHardwareDisconnection(bool connected) {
    // A link that is up again makes an earlier loss no longer news.
    if (connected) _state.update([](AppState &s) { s.showDisconnectedDialog = false; });
}

void AppCubit::_showSessionLost() {
    const SessionLoss &loss = _connectionManager.lastLoss();
    QString reason;
    if (loss.why == SessionLoss::otherBoard)
        reason = QStringLiteral("Another board (Orvato-%1) answered when the link came back, so the session of %2 was not continued.")
                     .arg(loss.otherSerialNumber)
                     .arg(_currentSessionRepository.sessionName());
    // The session is still the recorder's here: it stops right after.
    QString path, text;
    const qint64 seconds = _currentSessionRepository.elapsedSecs();
    const QString name = _currentSessionRepository.sessionName();
    if (_currentSessionRepository.isActiveSession()) {
        const QString file = _currentSessionRepository.keptAt();
        const QString failure = _currentSessionRepository.recordingFailure();
        if (!failure.isEmpty())
            text = QStringLiteral("The session of %1 (%2) was not saved whole: %3").arg(name, sessionTimeText(seconds), failure);
        else if (!file.isEmpty()) {
            path = file;
            text = QStringLiteral("The session of %1 (%2) has been saved in the archive:\n%3")
                       .arg(name, sessionTimeText(seconds), QDir::toNativeSeparators(file));
        } else
            text = QStringLiteral("The session of %1 was too short to be kept.").arg(name);
    }
    _endingWithLoss = true;
    _state.update([&](AppState &s) {
        s.showDisconnectedDialog = true;
        s.disconnectedReason = reason;
        s.lostSessionPath = path;
        s.lostSessionText = text;
        s.activeSessionTimer = int(seconds);
    });
}

void AppCubit::sessionLossAnswered() {
    _state.update([](AppState &s) {
        if (!s.activeSession) s.activeSessionTimer = 0;
    });
}

void AppCubit::stopReconnecting() { _connectionManager.stopReconnecting(); }

void AppCubit::refreshStreams() {
    _alarmsFollowed = true;
    // Drops the old subscription first. The assignment below evaluates its right side before
    // replacing the member, so without this line both would exist for a moment.
    _activeAlarmsSubscription = {};
    _activeAlarmsSubscription = _alarmReader.getActiveAlarms(this, [this](const AlarmReader::ActiveAlarmsEvent &event) {
        // A failed read keeps the last known alarms on display instead of emptying the list.
        if (!event.isSuccess()) return;
        _state.update([&](AppState &s) { s.activeAlarms = event.value(); });
    });
}

void AppCubit::clearDisconnectedDialog() {
    _state.update([](AppState &s) { s.showDisconnectedDialog = false; });
}

void AppCubit::close() {
    _alarmsFollowed = false;
    _activeAlarmsSubscription = {};
}

} // namespace orvato
