// Ties opening and closing the board link to the live session. UI thread.
#pragma once

#include <QCoro/QCoroTask>

#include "functional_programming_utils/result.h"
#include "repository/data_source/board_data_source.h"

namespace orvato {

class BoardRepository;
class CurrentSessionRepository;
class ServiceRegistry;

class ConnectionManager {
public:
    explicit ConnectionManager(ServiceRegistry &registry);

    // Opens the link; on success starts recording without waiting for it.
    QCoro::Task<Expected<Unit, QString>> connect(DataSourceType type);
    // Stops recording first, then closes the link. Never fails.
    QCoro::Task<void> disconnect();

private:
    BoardRepository &_boardRepository;
    CurrentSessionRepository &_currentSessionRepository;
};

} // namespace orvato
