/*
 * Runs the connection screen's board operations as coroutines and turns their outcomes into
 * published state and signals. The request methods launch the task-returning ones, which work
 * through the connection and configuration managers. The loading flag brackets a connect or
 * disconnect, while isConnected follows the session repository and not the result of a connect.
 * _connectedBoard links the operations: a successful connect fills it, and a scale write is
 * refused without it.
 */
#include "pages/connection/connection_page_cubit.h"

#include "repository/board_repository.h"
#include "repository/configuration_manager.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "utils/logging.h"

namespace orvato {

ConnectionPageCubit::ConnectionPageCubit(QObject *parent) : ConnectionPageCubit(*ServiceRegistry::global(), parent) {}

ConnectionPageCubit::ConnectionPageCubit(ServiceRegistry &registry, QObject *parent)
    : StateHolder(registry, parent), _currentSessionRepository(registry.get<CurrentSessionRepository>()),
      _configurationManager(registry.get<ConfigurationManager>()), _connectionManager(registry.get<ConnectionManager>()),
      _connectedBoard(registry.get<BoardRepository>().checkedBoard()) {
    _initialize();
}

ConnectionPageCubit::~ConnectionPageCubit() { close(); }

void ConnectionPageCubit::_initialize() {
    // The signal reports only later changes, so the present value is read separately below.
    // QObject:: is spelled out because the class's own connect hides the inherited one.
    _sessionActiveStreamSubscription = QObject::connect(&_currentSessionRepository, &CurrentSessionRepository::activeSessionChanged, this,
                                                        [this](bool active) { _state.update([&](auto &s) { s.isConnected = active; }); });
    _state.update([&](auto &s) { s.isConnected = _currentSessionRepository.isActiveSession(); });
}

QCoro::Task<Expected<Unit, QString>> ConnectionPageCubit::connect(DataSourceType source) {
    _state.update([](auto &s) { s.loading = true; });
    // Forgotten before the attempt, so after a failed connect no board is left for setSensingGain
    // to write to.
    _connectedBoard.reset();
    return follow(_connectionManager.connect(source), [this](const auto &result) {
        if (result.isSuccess()) _connectedBoard = service<BoardRepository>().checkedBoard();
        _state.update([](auto &s) { s.loading = false; });
    });
}

namespace {
QCoro::Task<Expected<Unit, QString>> disconnectBoard(ConnectionManager &manager) {
    // The outcome of the manager's disconnect is not examined: once it has finished, the caller
    // gets a success.
    auto task = manager.disconnect();
    co_await std::move(task);
    co_return Unit{};
}

// Configuration word 2 read, its sensing bit set, written back; on a failure the
// board is disconnected. Touches only services, which outlive every screen.
QCoro::Task<Expected<Unit, QString>> writeSensingGain(ConnectionManager &manager, ConfigurationManager &configuration, SensingGain gain,
                                                      std::optional<BoardSerial> board) {
    using R = Expected<Unit, QString>;
    // Shared exit for each failure: logs the text, starts the disconnect and hands the same text
    // back without waiting for the link to close.
    auto fail = [&manager](const QString &error) {
        logError(lcUi, error);
        (void)manager.disconnect(); // started, not awaited
        return R(std::unexpect, error);
    };
    // Ends before the configuration is touched, but still through fail, so the disconnect is
    // started here too.
    if (!board) co_return fail(QStringLiteral("The sensing scale is set only on a board connected from this page. Nothing was written."));
    const bool high = gain == SensingGain::high;
    auto changing = configuration.changeConfig2([high](Config2Data word) { return word.copyWithSensingGain(high); }, *board);
    const auto written = co_await std::move(changing);
    if (!written.isSuccess()) co_return fail(written.error());
    co_return R(Unit{});
}

// Configuration word 2 read for its sensing bit only.
QCoro::Task<Expected<SensingGain, QString>> readSensingGain(ConfigurationManager &configuration) {
    auto reading = configuration.readConfig2();
    const auto word = co_await std::move(reading);
    // A set bit means high, matching the write above. map changes only a successful read; an error
    // passes through as it is.
    co_return word.map([](const Config2Data &w) { return w.getSensingGain() ? SensingGain::high : SensingGain::low; });
}
} // namespace

QCoro::Task<Expected<Unit, QString>> ConnectionPageCubit::disconnect() {
    _state.update([](auto &s) { s.loading = true; });
    return follow(disconnectBoard(_connectionManager), [this](const auto &) { _state.update([](auto &s) { s.loading = false; }); });
}

QCoro::Task<Expected<Unit, QString>> ConnectionPageCubit::setSensingGain(SensingGain gain) {
    // The board is passed by value and the rest are services, so a write under way needs nothing
    // from this object.
    return writeSensingGain(_connectionManager, _configurationManager, gain, _connectedBoard);
}

QCoro::Task<Expected<SensingGain, QString>> ConnectionPageCubit::boardSensingGain() { return readSensingGain(_configurationManager); }

// Ends only the session subscription; running tasks are not cancelled here. A repeated call, as
// from the destructor after an explicit close, finds the connection already cut and does nothing.
void ConnectionPageCubit::close() { QObject::disconnect(_sessionActiveStreamSubscription); }

void ConnectionPageCubit::requestConnect(Source source) {
    launch(connect(source == Usb ? DataSourceType::usb : DataSourceType::wifi), [this](const auto &result) {
        // A board that did not answer is what the screen's text already says.
        const bool news = result.isError() && result.error() != connectionFailedMessage();
        // The detail is empty on success and for the general failure message; another error, such
        // as a port in use, is passed on with its text.
        emit connectFinished(result.isSuccess(), news ? result.error() : QString());
    });
}

// No outcome signal is sent: the view sees the end of it in the loading flag.
void ConnectionPageCubit::requestDisconnect() { launch(disconnect()); }

void ConnectionPageCubit::requestSensingGain(Gain gain) {
    // Each choice is a read-modify-write of configuration word 2: only the first counts.
    if (_settingSensingGain) return;
    // Raised before the launch, because a task that finishes at once would clear it first and
    // leave it raised for good. It is lowered before the signal, so a handler may ask again
    // directly.
    _settingSensingGain = true;
    launch(setSensingGain(gain == High ? SensingGain::high : SensingGain::low), [this](const auto &result) {
        _settingSensingGain = false;
        emit sensingGainFinished(result.isSuccess());
    });
}

void ConnectionPageCubit::requestBoardSensingGain() {
    launch(boardSensingGain(), [this](const Expected<SensingGain, QString> &gain) {
        // Unread, the question shows no current scale; the choice works the same.
        if (gain.isError()) {
            logError(lcUi, gain.error());
            // No signal is sent for a failed read, and unlike a failed write it does not
            // disconnect the board.
            return;
        }
        emit boardSensingGainRead(gain.value() == SensingGain::high ? High : Low);
    });
}

} // namespace orvato
