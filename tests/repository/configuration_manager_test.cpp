/*
 * Checks that changing one setting in a packed 32-bit configuration word leaves the other bits
 * alone. The first test exercises the copy methods on plain numbers. The fixture tests go through
 * the manager to a simulated source, whose stored values, list of writes, and hold and failure
 * switches let them choose what a read returns and when it answers. Together they cover a read
 * followed by a write, two changes competing for one word, and a polled stream that meets an
 * error.
 */
#include "repository/configuration_manager.h"

#include "support/engine_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

class Configuration : public EngineFixture {};

TEST(ConfigData, CopyMethodsChangeOneBitAndKeepTheRest) {
    struct Case {
        const char *what;
        quint32 before;
        std::function<quint32(quint32)> change;
        quint32 after;
    };
    auto c1 = [](quint32 u) { return Config1Data(LongWord::fromUInt(u)); };
    // Rows start from words where a disturbed neighbour would show. Called without an argument,
    // the LAMS method clears bit 10: 0xFFFFFFFF becomes 0xFFFFFBFF. Sensing gain sets bit 11
    // beside bit 12, so 0x1000 becomes 0x1800.
    const Case cases[] = {
        {"voltage trimmer on", 0, [&](quint32 u) { return c1(u).copyWithTrimmerVoltEnable(true).word().toUInt(); }, 2},
        {"LAMS switch off", 0xFFFFFFFF, [&](quint32 u) { return c1(u).copyWithLamSwitchEnable().word().toUInt(); }, 0xFFFFFBFF},
        {"50 Hz", 1u << 22, [&](quint32 u) { return c1(u).copyWith60hz(false).word().toUInt(); }, 0},
        {"droop trio", 0x80000000, [&](quint32 u) { return c1(u).copyWithTrimmerDroopEnable(true).copyWithDroopSwitchEnable(true).copyWithDroopEnable(true).word().toUInt(); },
         0x80000000u | (1u << 2) | (1u << 11) | (1u << 26)},
        {"sensing gain", 0x1000, [](quint32 u) { return Config2Data(LongWord::fromUInt(u)).copyWithSensingGain(true).word().toUInt(); }, 0x1800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.change(c.before), c.after);
    }
    EXPECT_TRUE(c1((1u << 22) | 1u).is60hz());
    EXPECT_TRUE(Config2Data(LongWord::fromUInt(0x1800)).getSensingWinding());
    // The copy is discarded on purpose: the word must still be 0 afterwards, since these methods
    // return a new value and leave their object as it was.
    const Config1Data original = c1(0);
    (void)original.copyWithAutotuning(true);
    EXPECT_EQ(original.word().toUInt(), 0u);
}

TEST_F(Configuration, ReadModifyWriteKeepsEveryOtherBit) {
    auto &manager = service<ConfigurationManager>();
    source->values[config->configuration1RegisterAddress()] = 0xA5A5A5A5;
    const auto read = awaitFor(manager.readConfig1());
    ASSERT_TRUE(read && read->isSuccess());
    ASSERT_TRUE(awaitFor(manager.writeConfig1(read->value().copyWithTrimmerStabEnable(false), board()))->isSuccess());
    EXPECT_EQ(source->writes.last(), (std::pair<int, quint32>{config->configuration1RegisterAddress(), 0xA5A5A5A5u & ~(1u << 3)}));
}

TEST_F(Configuration, ChangesOfOneWordRunOneAfterTheOtherSoNoneIsLost) {
    // Two screens change different bits of word 1 at once on a slow line.
    auto &manager = service<ConfigurationManager>();
    const int address = config->configuration1RegisterAddress();
    source->values[address] = 0x80000000u;
    // Every read answers before any write lands, as on a slow line.
    source->holdReads = true;
    // With writes held as well, the first change stays between its read and its write while the
    // second is already queued. Had both read 0x80000000, the later write would be 0x80400000 and
    // lose the voltage bit.
    source->holdWrites = true;
    auto voltage = manager.changeConfig1([](Config1Data w) { return w.copyWithTrimmerVoltEnable(true); }, board());
    auto frequency = manager.changeConfig1([](Config1Data w) { return w.copyWith60hz(true); }, board());
    auto sensing = manager.changeConfig2([](Config2Data w) { return w.copyWithSensingGain(true); }, board()); // another word: not held back
    source->releaseReads();
    settle();
    source->releaseWrites();
    ASSERT_TRUE(awaitFor(std::move(voltage))->isSuccess());
    ASSERT_TRUE(awaitFor(std::move(frequency))->isSuccess());
    ASSERT_TRUE(awaitFor(std::move(sensing))->isSuccess());
    const quint32 both = 0x80000000u | (1u << 1) | (1u << 22);
    EXPECT_EQ(source->values[address], both);
    QList<std::pair<int, quint32>> word1Writes;
    // The word 2 change lands in the same list, so its write is filtered out before the order is
    // compared.
    for (const auto &w : source->writes)
        if (w.first == address) word1Writes << w;
    // The second write must already contain the first one's bit: 0x80000002, then 0x80400002.
    EXPECT_EQ(word1Writes, (QList<std::pair<int, quint32>>{{address, 0x80000000u | (1u << 1)}, {address, both}}));

    // A failed change passes the turn on too.
    source->failRead = [address](int a, int) { return a == address ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))) : std::nullopt; };
    EXPECT_TRUE(awaitFor(manager.changeConfig1([](Config1Data w) { return w; }, board()))->isError());
    source->failRead = nullptr;
    // This would not complete if the failed change kept its turn. Clearing bit 22 takes 0x80400002
    // back to 0x80000002, with the voltage bit intact.
    EXPECT_TRUE(awaitFor(manager.changeConfig1([](Config1Data w) { return w.copyWith60hz(false); }, board()))->isSuccess());
    EXPECT_EQ(source->values[address], both & ~(1u << 22));
}

TEST_F(Configuration, Config2StreamPassesFailuresOnAndGoesOn) {
    auto &manager = service<ConfigurationManager>();
    QObject context;
    QList<ConfigurationManager::Config2Event> events;
    // The callback fills events by reference, so events is declared before sub and outlives it.
    auto sub = manager.listenConfig2(&context, [&](const ConfigurationManager::Config2Event &e) { events << e; });
    source->values[config->configuration2RegisterAddress()] = 0x1800;
    clock->advance(2000ms);
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    clock->advance(2000ms);
    source->failRead = nullptr;
    clock->advance(2000ms);
    // One event is expected per 2000 ms step, and the indexing below needs all three.
    ASSERT_EQ(events.size(), 3);
    EXPECT_TRUE(events[0].value().getSensingGain());
    EXPECT_EQ(events[1].error(), QStringLiteral("Error while reading"));
    // A success after the error shows that a failed read is delivered as an event and does not end
    // the stream.
    EXPECT_TRUE(events[2].isSuccess());
}

} // namespace
