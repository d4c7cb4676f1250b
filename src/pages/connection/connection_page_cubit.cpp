#include "pages/connection/connection_page_cubit.h"

#include "repository/configuration_manager.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "utils/logging.h"
#include "utils/service_registry.h"

#include <QPointer>

namespace orvato {

ConnectionPageCubit::ConnectionPageCubit(QObject *parent) : ConnectionPageCubit(*ServiceRegistry::global(), parent) {}

ConnectionPageCubit::ConnectionPageCubit(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), _currentSessionRepository(registry.get<CurrentSessionRepository>()),
      _configurationManager(registry.get<ConfigurationManager>()), _connectionManager(registry.get<ConnectionManager>()) {
    _initialize();
}

ConnectionPageCubit::~ConnectionPageCubit() { close(); }

void ConnectionPageCubit::publish(ConnectionPageState next) {
    if (next == _state) return;
    _state = next;
    emit stateChanged();
}

void ConnectionPageCubit::_initialize() {
    _sessionActiveStreamSubscription = QObject::connect(&_currentSessionRepository, &CurrentSessionRepository::activeSessionChanged, this,
                                                        [this](bool active) { publish(_state.copyWith(active, std::nullopt)); });
    publish(_state.copyWith(_currentSessionRepository.isActiveSession(), std::nullopt));
}

QCoro::Task<Expected<Unit, QString>> ConnectionPageCubit::connect(DataSourceType source) {
    QPointer<ConnectionPageCubit> self(this);
    publish(_state.copyWith(std::nullopt, true));
    auto connecting = _connectionManager.connect(source);
    auto result = co_await std::move(connecting);
    if (self) publish(_state.copyWith(std::nullopt, false));
    co_return result;
}

QCoro::Task<Expected<Unit, QString>> ConnectionPageCubit::disconnect() {
    QPointer<ConnectionPageCubit> self(this);
    publish(_state.copyWith(std::nullopt, true));
    auto disconnecting = _connectionManager.disconnect();
    co_await std::move(disconnecting);
    if (self) publish(_state.copyWith(std::nullopt, false));
    co_return Unit{};
}

QCoro::Task<Expected<Unit, QString>> ConnectionPageCubit::setSensingGain(SensingGain gain) {
    using R = Expected<Unit, QString>;
    // Services live in the registry, which outlives every screen.
    ConnectionManager &manager = _connectionManager;
    ConfigurationManager &configuration = _configurationManager;
    auto fail = [&manager](const QString &error) {
        logError(lcUi, error);
        manager.disconnect(); // started, not awaited
        return R(std::unexpect, error);
    };
    auto reading = configuration.readConfig2();
    const auto word = co_await std::move(reading);
    if (!word.isSuccess()) co_return fail(word.error());
    auto writing = configuration.writeConfig2(word.value().copyWithSensingGain(gain == SensingGain::high));
    const auto written = co_await std::move(writing);
    if (!written.isSuccess()) co_return fail(written.error());
    co_return R(Unit{});
}

void ConnectionPageCubit::close() { QObject::disconnect(_sessionActiveStreamSubscription); }

namespace {
template <typename Signal>
QCoro::Task<void> report(QPointer<ConnectionPageCubit> self, QCoro::Task<Expected<Unit, QString>> task, Signal signal) {
    const auto result = co_await std::move(task);
    if (self) emit(self->*signal)(result.isSuccess());
}
} // namespace

void ConnectionPageCubit::requestConnect(Source source) {
    auto task = connect(source == Usb ? DataSourceType::usb : DataSourceType::wifi);
    report(QPointer(this), std::move(task), &ConnectionPageCubit::connectFinished);
}

void ConnectionPageCubit::requestDisconnect() { disconnect(); }

void ConnectionPageCubit::requestSensingGain(Gain gain) {
    // Each choice is a read-modify-write of configuration word 2: only the first counts.
    if (_settingSensingGain) return;
    _settingSensingGain = true;
    QPointer self(this);
    auto task = setSensingGain(gain == High ? SensingGain::high : SensingGain::low);
    [](QPointer<ConnectionPageCubit> self, QCoro::Task<Expected<Unit, QString>> task) -> QCoro::Task<void> {
        const auto result = co_await std::move(task);
        if (!self) co_return;
        self->_settingSensingGain = false;
        emit self->sensingGainFinished(result.isSuccess());
    }(self, std::move(task));
}

} // namespace orvato
