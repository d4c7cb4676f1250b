#include "app_cubit.h"

#include "repository/alarm_reader.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "utils/service_registry.h"

namespace orvato {

AppCubit::AppCubit(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), _alarmReader(registry.get<AlarmReader>()), _boardRepository(registry.get<BoardRepository>()),
      _currentSessionRepository(registry.get<CurrentSessionRepository>()), _connectionManager(registry.get<ConnectionManager>()) {
    _initialize();
}

AppCubit::~AppCubit() = default;

AppCubit *AppCubit::create(QQmlEngine *, QJSEngine *) {
    Q_ASSERT(ServiceRegistry::global());
    return new AppCubit(*ServiceRegistry::global());
}

QVariantList AppCubit::menuItems() const {
    QVariantList out;
    for (const MenuItem &item : drawerSections()) out << QVariant::fromValue(item);
    return out;
}

void AppCubit::publish(AppState next) {
    if (next == _state) return;
    _state = std::move(next);
    emit stateChanged();
}

void AppCubit::_initialize() {
    // Each of these streams hands its present value to a new listener first.
    auto onSession = [this] {
        AppState next = _state;
        if (const auto session = _currentSessionRepository.latestSession()) next.activeSessionTimer = int(session->durationSecs());
        publish(next);
    };
    auto onActive = [this](bool active) {
        AppState next = _state;
        next.activeSession = active;
        next.sessionName = _currentSessionRepository.sessionName();
        publish(next);
    };
    auto onHardware = [this](bool connected) {
        AppState next = _state;
        next.isHardwareConnected = connected;
        publish(next);
        _handleHardwareDisconnection(connected);
    };
    QObject::connect(&_currentSessionRepository, &CurrentSessionRepository::sessionUpdated, this, onSession);
    QObject::connect(&_currentSessionRepository, &CurrentSessionRepository::activeSessionChanged, this, onActive);
    QObject::connect(&_boardRepository, &BoardRepository::hardwareConnectedChanged, this, onHardware);
    onActive(_currentSessionRepository.isActiveSession());
    AppState next = _state;
    next.isHardwareConnected = _boardRepository.isHardwareConnected();
    publish(next);
}

void AppCubit::_handleHardwareDisconnection(bool connected) {
    if (!_currentSessionRepository.isActiveSession()) return;
    AppState next = _state;
    next.showDisconnectedDialog = !connected;
    publish(next);
    if (!connected) _resetSessionGlobally();
}

QCoro::Task<void> AppCubit::_resetSessionGlobally() {
    // The manager outlives this holder (the registry owns it); nothing of this
    // object is touched after the wait.
    auto task = _connectionManager.disconnect();
    co_await std::move(task);
}

void AppCubit::refreshStreams() {
    _activeAlarmsSubscription = {};
    _activeAlarmsSubscription = _alarmReader.getActiveAlarms(this, [this](const AlarmReader::ActiveAlarmsEvent &event) {
        if (!event.isSuccess()) return;
        AppState next = _state;
        next.activeAlarms = event.value();
        publish(next);
    });
}

void AppCubit::clearDisconnectedDialog() {
    AppState next = _state;
    next.showDisconnectedDialog = false;
    publish(next);
}

void AppCubit::close() { _activeAlarmsSubscription = {}; }

} // namespace orvato
