#include "pages/settings/setting_steps.h"

#include "repository/board_repository.h"
#include "repository/configuration_manager.h"

namespace orvato {

namespace {

// Free coroutines with their arguments by value: a step's lambda may be gone
// before the step ends.
QCoro::Task<Expected<Unit, QString>> writeFloat(BoardRepository &repository, int address, double value) {
    auto writing = repository.writeLongWord(address, LongWord::fromDouble(value));
    const auto written = co_await std::move(writing);
    if (written.isError()) co_return Expected<Unit, QString>(std::unexpect, written.error().toString());
    co_return Unit{};
}

QCoro::Task<Expected<Unit, QString>> fromBoard(std::function<QCoro::Task<BoardResult<Unit>>()> call) {
    auto calling = call();
    const auto done = co_await std::move(calling);
    if (done.isError()) co_return Expected<Unit, QString>(std::unexpect, done.error().toString());
    co_return Unit{};
}

} // namespace

SaveStep writeFloatStep(BoardRepository &repository, int address, double value) {
    return [&repository, address, value] { return writeFloat(repository, address, value); };
}

SaveStep changeConfig1Step(ConfigurationManager &configuration, std::function<Config1Data(Config1Data)> change) {
    return [&configuration, change = std::move(change)] { return configuration.changeConfig1(change); };
}

SaveStep boardStep(std::function<QCoro::Task<BoardResult<Unit>>()> call) {
    return [call = std::move(call)] { return fromBoard(call); };
}

QCoro::Task<Expected<double, QString>> readFloat(BoardRepository &repository, int address) {
    auto reading = repository.readLongWord(address);
    const auto word = co_await std::move(reading);
    if (word.isError()) co_return Expected<double, QString>(std::unexpect, word.error().toString());
    co_return word.value().toDouble();
}

} // namespace orvato
