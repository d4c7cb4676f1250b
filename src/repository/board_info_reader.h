// Reads the board type, serial number and status word of the connected board. UI thread.
#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "boards/board.h"
#include "functional_programming_utils/result.h"
#include "model/long_word.h"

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
    // The status word, whose bits the status dialog lists.
    QCoro::Task<Expected<LongWord, QString>> getStatusWord();

private:
    const BoardConfiguration &_config;
    BoardRepository &_repository;
};

} // namespace orvato
