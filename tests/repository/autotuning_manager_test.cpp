/*
 * Checks, on a fake board, how the alternator size and the two enable bits of autotuning are read
 * from and written to long words. Sizes are stored as floating-point settings and matched within a
 * tolerance. The enable bits share configuration word 1 with other options, so setting them means
 * reading the word, changing two bits and writing it back.
 */
#include "repository/autotuning_manager.h"

#include "support/engine_fixture.h"

using namespace orvato;
using namespace orvato::testing;

namespace {

class Autotuning : public EngineFixture {};

TEST_F(Autotuning, SizesReadWithinTheToleranceAndWriteTheirPattern) {
    auto &manager = service<AutotuningManager>();
    struct Case {
        double stored;
        std::optional<AlternatorSize> size;
    };
    const Case cases[] = {{10.0, AlternatorSize::small}, {5.00005, AlternatorSize::medium}, {3.0, AlternatorSize::large}, {4.0, std::nullopt}};
    for (const Case &c : cases) {
        // 5.00005 is still taken for 5, the medium size, while 4.0 matches no size and reads as a
        // success without a value.
        source->values[config->autotuningFinalSettingRegisterAddress()] = LongWord::fromDouble(c.stored).toUInt();
        EXPECT_EQ(awaitFor(manager.readAutotuningSetting())->value(), c.size) << c.stored;
    }
    ASSERT_TRUE(awaitFor(manager.writeAutotuningSetting(AlternatorSize::large, board()))->isSuccess());
    // 0x40400000 is 3.0 as a 32-bit float, the same setting that reads back as large.
    EXPECT_EQ(source->writes.last(), (std::pair<int, quint32>{config->autotuningWriteRegisterAddress(), 0x40400000u}));
}

TEST_F(Autotuning, EnableBitsAndActiveStatus) {
    auto &manager = service<AutotuningManager>();
    const int c1 = config->configuration1RegisterAddress();
    struct Case {
        bool hw, sw;
        bool bit12, bit28;
    };
    // Bit 12 follows hw. Bit 28 is set only for sw without hw, so asking for both sets bit 12
    // alone.
    const Case cases[] = {{true, true, true, false}, {false, true, false, true}, {false, false, false, false}, {true, false, true, false}};
    for (const Case &c : cases) {
        // Starts each case with both bits set, so that clearing is tested as well. Without bits 12
        // and 28 the word is 0xE00F.
        source->values[c1] = 0x0000F00F | (1u << 28);
        ASSERT_TRUE(awaitFor(manager.setAutotuningEnabled(c.hw, c.sw, board()))->isSuccess());
        const LongWord w = LongWord::fromUInt(source->values[c1]);
        EXPECT_EQ(w.getBit(12), c.bit12);
        EXPECT_EQ(w.getBit(28), c.bit28);
        EXPECT_EQ(w.toUInt() & ~((1u << 12) | (1u << 28)), 0x0000E00Fu) << "other bits unchanged";
        EXPECT_EQ(awaitFor(manager.getAutotuningState())->value(), (AutotuningState{c.bit12, c.bit28}));
    }
    source->values[config->statusRegisterAddress()] = 1u << 23;
    EXPECT_TRUE(awaitFor(manager.getActiveStatus())->value());
    // 60 sets bits 2 to 5 only: a non-zero status word is not enough, bit 23 decides.
    source->values[config->statusRegisterAddress()] = 60;
    EXPECT_FALSE(awaitFor(manager.getActiveStatus())->value());
}

TEST_F(Autotuning, AFailedReadOfConfigurationWordOneWritesNothing) {
    auto &manager = service<AutotuningManager>();
    const int c1 = config->configuration1RegisterAddress();
    source->values[c1] = 0x0000F00F | (1u << 28);
    source->failRead = [c1](int address, int) {
        return address == c1 ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))) : std::nullopt;
    };
    // An empty word written here would clear every other option of the regulator.
    for (const auto &[hw, sw] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
        const auto result = awaitFor(manager.setAutotuningEnabled(hw, sw, board()));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error(), QStringLiteral("Error while reading")) << hw << sw;
    }
    // Three attempts with different bits, and not one may reach the board.
    EXPECT_TRUE(source->writes.isEmpty());
    EXPECT_EQ(source->values[c1], 0x0000F00F | (1u << 28));
}

} // namespace
