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
    QCoro::Task<Expected<Unit, QString>> writeConfig1(Config1Data data, BoardSerial board);
    QCoro::Task<Expected<Config2Data, QString>> readConfig2();
    QCoro::Task<Expected<Unit, QString>> writeConfig2(Config2Data data, BoardSerial board);
    // Read-modify-writes: the word is read when no other change of it runs, so
    // only the bits change touches change on the board.
    QCoro::Task<Expected<Unit, QString>> changeConfig1(std::function<Config1Data(Config1Data)> change, BoardSerial board);
    QCoro::Task<Expected<Unit, QString>> changeConfig2(std::function<Config2Data(Config2Data)> change, BoardSerial board);

    // Word 1 or 2 as its bare bits, for the bit dialogs; any other number is a programming error.
    QCoro::Task<Expected<LongWord, QString>> readWord(int number);
    // Sets the bits of mask to those of bits over the word the board holds when the change's turn comes.
    QCoro::Task<Expected<Unit, QString>> changeBits(int number, quint32 mask, quint32 bits, BoardSerial board);

    // Configuration word 2 at the slow rate, on the repository's shared stream of its address.
    using Config2Event = Expected<Config2Data, QString>;
    [[nodiscard]] RegisterStream::Subscription listenConfig2(QObject *context, std::function<void(const Config2Event &)> callback);

private:
    int addressOf(int number) const;
    template <typename Data>
    QCoro::Task<Expected<Data, QString>> readAs(int address);
    QCoro::Task<Expected<Unit, QString>> writeWord(int address, LongWord word, BoardSerial board);

    const BoardConfiguration &_config;
    BoardRepository &_repository;
};

} // namespace orvato
