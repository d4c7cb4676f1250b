// Reads and writes the two configuration bit words; offers word 2 as a periodic
// stream. Holds no state of its own. UI thread.
#pragma once

#include <QCoro/QCoroTask>

#include "model/config_data.h"
#include "repository/board_repository.h"

namespace orvato {

class ConfigurationManager {
public:
    explicit ConfigurationManager(ServiceRegistry &registry);

    QCoro::Task<Expected<Config1Data, QString>> readConfig1();
    QCoro::Task<Expected<Unit, QString>> writeConfig1(Config1Data data);
    QCoro::Task<Expected<Config2Data, QString>> readConfig2();
    QCoro::Task<Expected<Unit, QString>> writeConfig2(Config2Data data);
    // Read-modify-writes: the word is read when no other change of it runs, so
    // only the bits change touches change on the board.
    QCoro::Task<Expected<Unit, QString>> changeConfig1(std::function<Config1Data(Config1Data)> change);
    QCoro::Task<Expected<Unit, QString>> changeConfig2(std::function<Config2Data(Config2Data)> change);

    // Configuration word 2 at the slow rate, on the repository's shared stream of its address.
    using Config2Event = Expected<Config2Data, QString>;
    [[nodiscard]] RegisterStream::Subscription listenConfig2(QObject *context, std::function<void(const Config2Event &)> callback);

private:
    template <typename Data>
    QCoro::Task<Expected<Data, QString>> readWord(int address);
    QCoro::Task<Expected<Unit, QString>> writeWord(int address, LongWord word);

    const BoardConfiguration &_config;
    BoardRepository &_repository;
};

} // namespace orvato
