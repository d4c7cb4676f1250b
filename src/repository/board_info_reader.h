// Reads the board type and serial number of the connected board. UI thread.
#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "boards/board.h"
#include "functional_programming_utils/result.h"

namespace orvato {

class BoardConfiguration;
class BoardRepository;
class ServiceRegistry;

class BoardInfoReader {
public:
    explicit BoardInfoReader(ServiceRegistry &registry);

    // The type coded in the software configuration word; an error when the
    // read fails or the bits name no board type.
    QCoro::Task<Expected<Board, QString>> getType();
    QCoro::Task<Expected<quint32, QString>> getSerialNumber();

private:
    const BoardConfiguration &_config;
    BoardRepository &_repository;
};

} // namespace orvato
