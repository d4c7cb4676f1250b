#include "repository/connection_manager.h"

#include "repository/board_repository.h"
#include "repository/current_session_repository.h"
#include "utils/service_registry.h"

namespace orvato {

ConnectionManager::ConnectionManager(ServiceRegistry &registry)
    : _boardRepository(registry.get<BoardRepository>()), _currentSessionRepository(registry.get<CurrentSessionRepository>()) {}

QCoro::Task<Expected<Unit, QString>> ConnectionManager::connect(DataSourceType type) {
    auto connecting = _boardRepository.connect(type);
    const auto connected = co_await std::move(connecting);
    if (connected.isError()) co_return Expected<Unit, QString>(std::unexpect, connected.error());
    // Not awaited: a session that cannot start leaves the link up.
    (void)_currentSessionRepository.startSession();
    co_return Unit{};
}

QCoro::Task<void> ConnectionManager::disconnect() {
    _currentSessionRepository.stopSession();
    auto closing = _boardRepository.disconnect();
    co_await std::move(closing);
}

} // namespace orvato
