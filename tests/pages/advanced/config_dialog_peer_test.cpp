// The configuration bit dialogs' save through the real Wi-Fi link to the
// pymodbus board peer: the word read back from the board is the word as it
// was with exactly the ticked or cleared bit changed.
#include "pages/advanced/config_dialog_view_model.h"

#include "repository/board_repository.h"
#include "repository/data_source/wifi_data_source.h"

#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/test_registry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

constexpr quint32 bit(int n) { return 1u << n; }

// Test configuration: word 1 at 14 (bits 1 and 3 described), word 2 at 16 (bit 11).
class ConfigDialogOverTheLink : public ::testing::Test {
protected:
    void startBoard(quint32 word1, quint32 word2) {
        RegisterTable table = zeroTable(0, 84);
        putLongWord(table, 14, word1);
        putLongWord(table, 16, word2);
        peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
        LinkSettings links;
        links.wifiHost = QStringLiteral("127.0.0.1");
        links.wifiPort = peer->port();
        links.responseTimeoutMs = 1000;
        registry = makeRegistry(folder, links, clock, [links](DataSourceType) { return std::make_shared<WifiDataSource>(links); });
        ASSERT_TRUE(registry);
        repository = &registry->get<BoardRepository>();
        ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    }
    quint32 boardWord(int address) {
        const auto word = awaitFor(repository->readLongWord(address));
        EXPECT_TRUE(word && word->isSuccess());
        return word && word->isSuccess() ? word->value().toUInt() : 0xDEADBEEF;
    }
    void TearDown() override {
        clock->advance(10s);
        QCoreApplication::processEvents();
    }

    AssetFolder folder;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<ModbusPeer> peer;
    std::unique_ptr<ServiceRegistry> registry;
    BoardRepository *repository = nullptr;
};

TEST_F(ConfigDialogOverTheLink, EachWordIsWrittenWholeWithOnlyItsToggledBitChanged) {
    struct Case {
        const char *name;
        int number;
        int address;
        int bitIndex;
        bool set;
    };
    const quint32 word1 = 0xC0DE0002u; // bit 1 set, bit 3 clear, undescribed bits in both halves
    const quint32 word2 = 0x00011801u; // bit 11 set
    for (const Case &c : {Case{"word 1", 1, 14, 3, true}, Case{"word 2", 2, 16, 11, false}}) {
        SCOPED_TRACE(c.name);
        startBoard(word1, word2);
        ConfigDialogViewModel vm(*registry, c.number, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
        ASSERT_TRUE(vm.loadError().isEmpty()) << vm.loadError().toStdString();
        vm.setValue(c.bitIndex, c.set);
        vm.onSave();
        ASSERT_TRUE(waitUntil([&] { return vm.buttonState() == SaveButtonState::DONE; }));
        const quint32 before = c.number == 1 ? word1 : word2;
        EXPECT_EQ(boardWord(c.address), c.set ? before | bit(c.bitIndex) : before & ~bit(c.bitIndex));
        EXPECT_EQ(boardWord(c.number == 1 ? 16 : 14), c.number == 1 ? word2 : word1); // the other word untouched
    }
}

} // namespace
