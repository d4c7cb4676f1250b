#include "repository/configuration_manager.h"

#include "boards/board_configuration.h"
#include "utils/service_registry.h"

namespace orvato {

ConfigurationManager::ConfigurationManager(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _repository(registry.get<BoardRepository>()) {}

QCoro::Task<Expected<Config1Data, QString>> ConfigurationManager::readConfig1() {
    auto reading = _repository.readLongWordFrom(_config.configuration1RegisterAddress());
    const auto word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return Config1Data(w); });
}

QCoro::Task<Expected<Unit, QString>> ConfigurationManager::writeConfig1(Config1Data data) {
    auto writing = _repository.writeLongWordTo(_config.configuration1RegisterAddress(), data.word().toUInt());
    co_return co_await std::move(writing);
}

QCoro::Task<Expected<Config2Data, QString>> ConfigurationManager::readConfig2() {
    auto reading = _repository.readLongWordFrom(_config.configuration2RegisterAddress());
    const auto word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return Config2Data(w); });
}

QCoro::Task<Expected<Unit, QString>> ConfigurationManager::writeConfig2(Config2Data data) {
    auto writing = _repository.writeLongWordTo(_config.configuration2RegisterAddress(), data.word().toUInt());
    co_return co_await std::move(writing);
}

RegisterStream::Subscription ConfigurationManager::listenConfig2(QObject *context, std::function<void(const Config2Event &)> callback) {
    auto stream = _repository.getStream(_config.configuration2RegisterAddress(), StreamRefreshRate::slow);
    return stream->listen(context, [callback = std::move(callback)](const LongWordEvent &e) {
        callback(e.map([](const LongWord &w) { return Config2Data(w); }));
    });
}

} // namespace orvato
