/*
 * Each call reads one long word through BoardRepository and turns the outcome into a value or the
 * error's message text. Register addresses and the positions of the type bits come from
 * BoardConfiguration. No board is named in these reads, so whichever board the link was checked
 * for answers, and before that check a call ends with the repository's refusal text.
 */
#include "repository/board_info_reader.h"

#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "utils/service_registry.h"

namespace orvato {

BoardInfoReader::BoardInfoReader(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _repository(registry.get<BoardRepository>()) {}

QCoro::Task<Expected<Board, QString>> BoardInfoReader::getType() {
    using R = Expected<Board, QString>;
    auto reading = _repository.readLongWord(_config.softwareConfigRegisterAddress());
    const BoardResult<LongWord> word = co_await std::move(reading);
    if (word.isError()) co_return R(std::unexpect, word.error().message());
    const LongWord w = word.value();
    // The three bits are passed in the order 1, 2, 3 whatever their positions in the word. A
    // combination that matches no board gives an empty result, which becomes an error below.
    const auto board = BoardUtils::fromBitList({w.getBit(_config.avrTypeBit1()), w.getBit(_config.avrTypeBit2()), w.getBit(_config.avrTypeBit3())});
    if (!board) co_return R(std::unexpect, QStringLiteral("The board reports an unknown board type"));
    co_return *board;
}

QCoro::Task<Expected<quint32, QString>> BoardInfoReader::getSerialNumber() {
    auto reading = _repository.readLongWord(_config.serialNumberRegisterAddress());
    const BoardResult<LongWord> word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return w.toUInt(); }).mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Expected<LongWord, QString>> BoardInfoReader::getStatusWord() {
    auto reading = _repository.readLongWord(_config.statusRegisterAddress());
    const BoardResult<LongWord> word = co_await std::move(reading);
    co_return word.mapError([](const OrvatoError &e) { return e.message(); });
}

} // namespace orvato
