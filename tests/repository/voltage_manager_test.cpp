/*
 * Drives a VoltageManager against the fixture's register source and its manually advanced clock.
 * The tests put raw words into source->values, advance the clock so that the sensing bits are
 * polled, and compare the volts, the limits and the words written back. Once dispose() has run the
 * bits are no longer followed, while a change made through ConfigurationManager reaches the
 * manager without a poll. Injected failures check that errors come back in the result and that the
 * registers keep their contents.
 */
#include "repository/voltage_manager.h"

#include "support/engine_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

class Voltage : public EngineFixture {
protected:
    // Publishes configuration word 2 with the given sensing bits and lets the slow poll see it.
    void sensing(bool gain, bool winding) {
        // Bit 11 carries the gain and bit 12 the winding, so both set give 0x1802. The word has to
        // be in place before the clock moves, since the advance is what lets a poll pick it up.
        source->values[config->configuration2RegisterAddress()] = (gain ? 1u << 11 : 0u) | (winding ? 1u << 12 : 0u) | 0x2u;
        clock->advance(2000ms);
    }
};

TEST_F(Voltage, ConversionAndRangeFollowTheSensingBits) {
    auto &voltage = service<VoltageManager>();
    // The test configuration's conversion rate is 2.5.
    struct Case {
        bool gain, winding;
        double stored, volts, min, max;
    };
    // A clear winding bit doubles the volts and both limits; a clear gain bit divides the stored
    // number by 2.5. With both clear, 250 stored reads as 250 / 2.5 * 2 = 200 V. The limits do not
    // follow the 2.5: 150 to 405 becomes 55 to 150.
    const Case cases[] = {{true, true, 230.0, 230.0, 150, 405},
                          {false, true, 250.0, 100.0, 55, 150},
                          {true, false, 200.0, 400.0, 300, 810},
                          {false, false, 250.0, 200.0, 110, 300}};
    ASSERT_TRUE(awaitFor(voltage.initialize()));
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "gain " << c.gain << " winding " << c.winding);
        sensing(c.gain, c.winding);
        source->values[config->trimmerVOLTRegisterAddress()] = LongWord::fromDouble(c.stored).toUInt();
        EXPECT_DOUBLE_EQ(awaitFor(voltage.getVoltageValue())->value(), c.volts);
        EXPECT_EQ(voltage.minVoltage(), c.min);
        EXPECT_EQ(voltage.maxVoltage(), c.max);
        ASSERT_TRUE(awaitFor(voltage.setVoltageValue(c.volts, board()))->isSuccess());
        EXPECT_EQ(LongWord::fromUInt(source->values[config->trimmerVOLTRegisterAddress()]).toDouble(), c.stored);
        // 123.4 lies below the first case's minimum of 150 and must still survive the round trip,
        // so the corrections may not clamp. The tolerance covers rounding.
        EXPECT_NEAR(voltage.getVoltageValueReadCorrection(voltage.getVoltageValueWriteCorrection(123.4)), 123.4, 1e-9);
    }
    voltage.dispose();
    // The last case left both flags clear, so a poll still running would turn the gain on here.
    sensing(true, true);
    EXPECT_FALSE(voltage.sensingGain()) << "after dispose the flags keep their last values";
}

TEST_F(Voltage, AWrittenSensingScaleCountsAtOnceNotAtTheNextPoll) {
    auto &voltage = service<VoltageManager>();
    // With the winding bit set from the start, the later gain change alone moves the read factor
    // from 0.4 to 1.
    sensing(false, true);
    ASSERT_TRUE(awaitFor(voltage.initialize()));
    ASSERT_FALSE(voltage.sensingGain());
    // The connection screen's choice of the high scale, with no clock tick after it.
    ASSERT_TRUE(awaitFor(service<ConfigurationManager>().changeConfig2([](Config2Data w) { return w.copyWithSensingGain(true); }, board()))->isSuccess());
    EXPECT_TRUE(voltage.sensingGain());
    EXPECT_DOUBLE_EQ(voltage.getVoltageValueReadCorrection(230.0), 230.0);
}

TEST_F(Voltage, StartsOnTheLowScaleWithTheWindingBitClear) {
    // Neither initialize() nor a poll has run, so these are the values the manager is constructed
    // with.
    auto &voltage = service<VoltageManager>();
    EXPECT_EQ(voltage.minVoltage(), 110);
    EXPECT_EQ(voltage.maxVoltage(), 300);
    EXPECT_DOUBLE_EQ(voltage.getVoltageValueReadCorrection(250.0), 200.0);
}

TEST_F(Voltage, TrimmerSwitchChangesOnlyBitOneAndAFailedReadWritesNothing) {
    auto &voltage = service<VoltageManager>();
    source->values[config->configuration1RegisterAddress()] = 0xF0F0F0F0;
    ASSERT_TRUE(awaitFor(voltage.setVoltageEnabled(true, board()))->isSuccess());
    EXPECT_EQ(source->values[config->configuration1RegisterAddress()], 0xF0F0F0F2u);
    EXPECT_TRUE(awaitFor(voltage.getVoltageEnabled())->value());

    // Drops the write of the successful call above, so an empty list proves that the failing call
    // stopped at its read.
    source->writes.clear();
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    const auto failed = awaitFor(voltage.setVoltageEnabled(false, board()));
    EXPECT_EQ(failed->error().message(), QStringLiteral("Error while reading"));
    EXPECT_TRUE(source->writes.isEmpty());
}

TEST_F(Voltage, ARefusedWriteIsReturnedAsTheError) {
    auto &voltage = service<VoltageManager>();
    const int c1 = config->configuration1RegisterAddress();
    const int trimmer = config->trimmerVOLTRegisterAddress();
    source->values[c1] = 0xF0F0F0F0;
    source->values[trimmer] = LongWord::fromDouble(200.0).toUInt();
    source->failWrite = [](int, quint32) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while writing"))); };

    const auto enabling = awaitFor(voltage.setVoltageEnabled(true, board()));
    ASSERT_TRUE(enabling);
    EXPECT_EQ(enabling->error().message(), QStringLiteral("Error while writing"));
    const auto setting = awaitFor(voltage.setVoltageValue(230.0, board()));
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->error().message(), QStringLiteral("Error while writing"));

    // The source lists refused writes too, so a retry in either call would raise the count above
    // two.
    EXPECT_EQ(source->writes.size(), 2) << "each was tried once";
    EXPECT_EQ(source->values[c1], 0xF0F0F0F0u);
    EXPECT_FALSE(awaitFor(voltage.getVoltageEnabled())->value());
}

} // namespace
