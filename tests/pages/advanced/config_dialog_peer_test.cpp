// The configuration bit dialogs' save through the real Wi-Fi link to the
// pymodbus board peer: the word read back from the board is the word as it
// was with exactly the ticked or cleared bit changed.
#include "pages/advanced/config_dialog_view_model.h"

#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Test configuration: word 1 at 14 (bits 1 and 3 described), word 2 at 16 (bit 11).
class ConfigDialogOverTheLink : public WifiPeerFixture {
protected:
    void startBoard(quint32 word1, quint32 word2) {
        RegisterTable table = blankBoard();
        putLongWord(table, 14, word1);
        putLongWord(table, 16, word2);
        WifiPeerFixture::startBoard(table);
    }
    void TearDown() override {
        clock->advance(10s);
        settle();
    }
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
        ASSERT_TRUE(waitUntil([&] { return vm.saveButtonState() == SaveButtonState::DONE; }));
        const quint32 before = c.number == 1 ? word1 : word2;
        EXPECT_EQ(boardWord(c.address), c.set ? before | bit(c.bitIndex) : before & ~bit(c.bitIndex));
        EXPECT_EQ(boardWord(c.number == 1 ? 16 : 14), c.number == 1 ? word2 : word1); // the other word untouched
    }
}

} // namespace
