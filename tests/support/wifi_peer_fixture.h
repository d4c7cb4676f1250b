// A board over Wi-Fi for the tests: the pymodbus peer on 127.0.0.1, a registry
// of real services whose Wi-Fi link reaches it, and reads of what the peer holds.
// Main thread only.
#pragma once

#include "libmodbus/modbus_client.h"
#include "model/long_word.h"
#include "repository/board_repository.h"
#include "repository/data_source/wifi_data_source.h"
#include "utils/clock.h"
#include "utils/link_settings.h"
#include "utils/service_registry.h"

#include "support/asset_folder.h"
#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvato::testing {

constexpr quint32 bit(int n) { return 1u << n; }

// Registers 0 to 83, the test configuration's, all zero.
inline RegisterTable blankBoard() { return zeroTable(0, 84); }

// Response timeouts of the tests' links. A board that is to answer gets a
// generous one: a loaded machine's slow answer is no lost board. A short one
// only where the timeout itself is checked; a board that answers the connect's
// probe and then falls silent gets one between, long enough for the probe.
constexpr int answerTimeoutMs = 5000;
constexpr int silenceTimeoutMs = 300;
constexpr int probeThenSilenceTimeoutMs = 2000;

// The Wi-Fi link to a peer on this machine: tests never reach further.
inline LinkSettings wifiLinksTo(int port, int responseTimeoutMs) {
    LinkSettings links;
    links.wifiHost = QStringLiteral("127.0.0.1");
    links.wifiPort = port;
    links.responseTimeoutMs = responseTimeoutMs;
    return links;
}

// The long word the peer holds at address, read over a connection of its own,
// so no code under test stands between the peer and the check.
inline std::optional<quint32> peerWord(const ModbusPeer &peer, int address) {
    ModbusClient client;
    if (!client.connectTcp(QStringLiteral("127.0.0.1"), peer.port(), 3000, 3000)) return std::nullopt;
    const auto read = client.read(address, 2);
    if (!read) return std::nullopt;
    return quint32(read.value->at(0)) | quint32(read.value->at(1)) << 16;
}

// The peer over TCP and a registry over the test configuration reaching it.
// A test may start both more than once: each start replaces the board before.
class WifiPeerFixture : public ::testing::Test {
protected:
    // The peer on table, a registry over it and its board repository connected.
    // frozen: registers that acknowledge writes and keep their value; maxRead:
    // reads of more registers are refused, 0: none are.
    void startBoard(RegisterTable table, QList<int> frozen = {}, int maxRead = 0) {
        startPeer(std::move(table), std::move(frozen), maxRead);
        ASSERT_NO_FATAL_FAILURE(makeRegistryOverPeer());
        ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    }
    void startPeer(RegisterTable table, QList<int> frozen = {}, int maxRead = 0) {
        peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, std::move(table), QString(), 0, std::move(frozen), maxRead);
    }
    // factory: the registry's data sources; by default a new Wi-Fi link to the peer each time.
    void makeRegistryOverPeer(std::function<std::shared_ptr<BoardDataSource>(DataSourceType)> factory = nullptr) {
        const LinkSettings links = peerLinks();
        if (!factory) factory = [links](DataSourceType) { return std::make_shared<WifiDataSource>(links); };
        repository = nullptr;
        registry = makeRegistry(folder, links, clock, std::move(factory));
        ASSERT_TRUE(registry);
        repository = &registry->get<BoardRepository>();
    }
    LinkSettings peerLinks() const { return wifiLinksTo(peer->port(), responseTimeoutMs); }

    // The long word at address as the program reads it back from the board.
    quint32 boardWord(int address) {
        const auto word = awaitFor(repository->readLongWord(address));
        EXPECT_TRUE(word && word->isSuccess());
        return word && word->isSuccess() ? word->value().toUInt() : 0xDEADBEEF;
    }

    // Set before makeRegistryOverPeer() by a test of the timeout itself.
    int responseTimeoutMs = answerTimeoutMs;
    AssetFolder folder;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<ModbusPeer> peer;
    std::unique_ptr<ServiceRegistry> registry;
    BoardRepository *repository = nullptr;
};

} // namespace orvato::testing
