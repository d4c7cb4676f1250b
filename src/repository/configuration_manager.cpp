/*
 * Converts the board's two configuration registers to typed data and back. Typed and bare reads
 * all pass through readAs, and whole-word writes through writeWord; both await the repository and
 * reduce its OrvatoError to the message text. Partial changes instead hand modifyLongWord a
 * function from old word to new, and its result is returned as it comes. Register addresses are
 * asked of the board configuration at each call.
 */
#include "repository/configuration_manager.h"

#include "boards/board_configuration.h"
#include "utils/service_registry.h"

namespace orvato {

ConfigurationManager::ConfigurationManager(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _repository(registry.get<BoardRepository>()) {}

// Data needs only a constructor from LongWord; with LongWord itself that is a plain copy, which is
// how readWord gets the bare bits.
template <typename Data>
QCoro::Task<Expected<Data, QString>> ConfigurationManager::readAs(int address) {
    auto reading = _repository.readLongWord(address);
    const auto word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return Data(w); }).mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Expected<Config1Data, QString>> ConfigurationManager::readConfig1() { return readAs<Config1Data>(_config.configuration1RegisterAddress()); }

QCoro::Task<Expected<Unit, QString>> ConfigurationManager::writeConfig1(Config1Data data, BoardSerial board) { return writeWord(_config.configuration1RegisterAddress(), data.word(), board); }

QCoro::Task<Expected<Config2Data, QString>> ConfigurationManager::readConfig2() { return readAs<Config2Data>(_config.configuration2RegisterAddress()); }

// The callers are not coroutines, so a wrong number aborts at the call itself, before any task
// exists.
int ConfigurationManager::addressOf(int number) const {
    if (number == 1) return _config.configuration1RegisterAddress();
    if (number == 2) return _config.configuration2RegisterAddress();
    qFatal("Unrecognized configuration number");
}

QCoro::Task<Expected<LongWord, QString>> ConfigurationManager::readWord(int number) { return readAs<LongWord>(addressOf(number)); }

QCoro::Task<Expected<Unit, QString>> ConfigurationManager::changeBits(int number, quint32 mask, quint32 bits, BoardSerial board) {
    // Bits outside mask keep the board's value, and those in bits outside mask are ignored: word
    // 0xF0, mask 0x3C and bits 0x0F give 0xC0 | 0x0C = 0xCC.
    return _repository.modifyLongWord(addressOf(number), [mask, bits](LongWord w) { return LongWord::fromUInt((w.toUInt() & ~mask) | (bits & mask)); }, board);
}

QCoro::Task<Expected<Unit, QString>> ConfigurationManager::writeConfig2(Config2Data data, BoardSerial board) { return writeWord(_config.configuration2RegisterAddress(), data.word(), board); }

// Replaces all 32 bits, including any changed on the board since the caller read them;
// changeConfig1 and changeConfig2 start from the current word.
QCoro::Task<Expected<Unit, QString>> ConfigurationManager::writeWord(int address, LongWord word, BoardSerial board) {
    auto writing = _repository.writeLongWord(address, word, board);
    const auto written = co_await std::move(writing);
    co_return written.mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Expected<Unit, QString>> ConfigurationManager::changeConfig1(std::function<Config1Data(Config1Data)> change, BoardSerial board) {
    // The closure owns change, since it may run after this function has returned.
    return _repository.modifyLongWord(_config.configuration1RegisterAddress(), [change = std::move(change)](LongWord w) { return change(Config1Data(w)).word(); }, board);
}

QCoro::Task<Expected<Unit, QString>> ConfigurationManager::changeConfig2(std::function<Config2Data(Config2Data)> change, BoardSerial board) {
    return _repository.modifyLongWord(_config.configuration2RegisterAddress(), [change = std::move(change)](LongWord w) { return change(Config2Data(w)).word(); }, board);
}

RegisterStream::Subscription ConfigurationManager::listenConfig2(QObject *context, std::function<void(const Config2Event &)> callback) {
    auto stream = _repository.getStream(_config.configuration2RegisterAddress(), StreamRefreshRate::slow);
    // Only a successful reading is converted; a failed one still reaches callback, with its error.
    return stream->listen(context, [callback = std::move(callback)](const LongWordEvent &e) {
        callback(e.map([](const LongWord &w) { return Config2Data(w); }));
    });
}

} // namespace orvato
