#include "repository/connection_manager.h"

#include "repository/board_repository.h"
#include "repository/current_session_repository.h"
#include "utils/clock.h"
#include "utils/environment.h"
#include "utils/logging.h"
#include "utils/service_registry.h"

#include <QPointer>

namespace orvato {

ConnectionManager::ConnectionManager(ServiceRegistry &registry)
    : _boardRepository(registry.get<BoardRepository>()), _currentSessionRepository(registry.get<CurrentSessionRepository>()),
      _clock(registry.get<Clock>()), _reconnectSeconds(registry.get<Environment>().reconnectSeconds()) {
    QObject::connect(&_boardRepository, &BoardRepository::hardwareConnectedChanged, this, &ConnectionManager::onHardwareConnected);
}

QCoro::Task<Expected<Unit, QString>> ConnectionManager::connect(DataSourceType type) {
    // A new connection is a new session: one still waiting for its link ends here.
    if (_reconnecting) {
        endReconnecting();
        _currentSessionRepository.stopSession();
    }
    _type = type;
    auto connecting = _boardRepository.connect(type);
    const auto connected = co_await std::move(connecting);
    if (connected.isError()) co_return Expected<Unit, QString>(std::unexpect, connected.error());
    // Not awaited: a session that cannot start leaves the link up.
    (void)_currentSessionRepository.startSession();
    co_return Unit{};
}

QCoro::Task<void> ConnectionManager::disconnect() {
    endReconnecting();
    _currentSessionRepository.stopSession();
    auto closing = _boardRepository.disconnect();
    co_await std::move(closing);
}

void ConnectionManager::onHardwareConnected(bool connected) {
    // A link down while reconnecting is one of the tries; one without a session
    // (none recorded, or it was stopped first) has nothing to keep.
    if (connected || _reconnecting || !_currentSessionRepository.isActiveSession()) return;
    if (_reconnectSeconds <= 0) {
        endLostSession(SessionLoss{SessionLoss::lost});
        return;
    }
    _reconnecting = true;
    const quint64 attempt = ++_attempts;
    _deadlineMs = _clock.monotonicMs() + qint64(_reconnectSeconds) * 1000;
    qCInfo(lcSession).noquote() << QStringLiteral("Link lost while recording: trying it again for %1 s").arg(_reconnectSeconds);
    tick(attempt); // the whole time left, and the countdown begins
    scheduleTry(attempt);
}

void ConnectionManager::tick(quint64 attempt) {
    if (attempt != _attempts) return;
    const qint64 left = _deadlineMs - _clock.monotonicMs();
    if (left <= 0) {
        endLostSession(SessionLoss{SessionLoss::timedOut});
        return;
    }
    _secondsLeft = int((left + 999) / 1000);
    emit reconnectingChanged();
    _clock.schedule(std::min<qint64>(1000, left), this, [this, attempt] { tick(attempt); });
}

void ConnectionManager::scheduleTry(quint64 attempt) {
    _clock.schedule(retryPeriodMs, this, [this, attempt] {
        if (attempt == _attempts) (void)tryOnce(attempt);
    });
}

QCoro::Task<void> ConnectionManager::tryOnce(quint64 attempt) {
    QPointer<ConnectionManager> self(this);
    // After every step: the time ran out, the user stopped or disconnected, or
    // the link came back meanwhile.
    const auto stillWanted = [&] { return self && attempt == _attempts; };
    // The same transport, made afresh: a USB adapter that came back under
    // another port name is found by the same scan as at the first connect.
    auto connecting = _boardRepository.connect(_type);
    const auto connected = co_await std::move(connecting);
    if (!stillWanted()) co_return;
    if (connected.isError()) {
        scheduleTry(attempt);
        co_return;
    }

    auto resuming = _currentSessionRepository.resumeSession();
    const auto resumed = co_await std::move(resuming);
    if (!stillWanted()) co_return;
    if (resumed) {
        qCInfo(lcSession).noquote() << QStringLiteral("Link back: the session goes on");
        endReconnecting();
        emit sessionResumed();
        co_return;
    }
    if (resumed.error().kind == ResumeRefusal::otherBoard) {
        logError(lcSession, resumed.error().message);
        endLostSession(SessionLoss{SessionLoss::otherBoard, resumed.error().serialNumber});
        co_return;
    }
    if (!_currentSessionRepository.isActiveSession()) {
        endReconnecting();
        co_return;
    }
    // A board not yet answering as it should, or a link that dropped again:
    // closed, and tried again at the next turn.
    auto closing = _boardRepository.disconnect();
    co_await std::move(closing);
    if (!stillWanted()) co_return;
    scheduleTry(attempt);
}

void ConnectionManager::endReconnecting() {
    ++_attempts;
    if (!_reconnecting) return;
    _reconnecting = false;
    _secondsLeft = 0;
    emit reconnectingChanged();
}

void ConnectionManager::stopReconnecting() {
    if (_reconnecting) endLostSession(SessionLoss{SessionLoss::stopped});
}

void ConnectionManager::endLostSession(SessionLoss loss) {
    endReconnecting();
    _lastLoss = loss;
    emit sessionLost();
    // Not awaited: the session stops at once, the link closes when it can.
    (void)disconnect();
}

} // namespace orvato
