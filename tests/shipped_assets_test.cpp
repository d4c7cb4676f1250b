// The configuration that ships with the program must be consistent with itself:
// these are the facts the engine relies on when it talks to a real board.
#include "bootstrapper.h"

#include "boards/alarm_config_loader.h"
#include "boards/board_configuration.h"
#include "boards/status_configuration.h"
#include "utils/assets.h"
#include "utils/environment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

using namespace orvato;

namespace {

// Loads the shipped configuration afresh for each test, through setup() with default options, and
// keeps the registry alive while config() hands out references into it.
class ShippedAssets : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = setup(StartupOptions{});
        ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
        registry = std::move(loaded.value());
    }
    const BoardConfiguration &config() const { return registry->get<BoardConfiguration>(); }
    std::unique_ptr<ServiceRegistry> registry;
};

TEST_F(ShippedAssets, EveryAddressSettingIsAnEvenDescribedRegisterInRange) {
    for (const auto &[key, address] : config().addressSettings()) {
        SCOPED_TRACE(key.toStdString());
        // Addresses advance by two for each entry, as the divisions by 2 in the alarm area sizes
        // show.
        EXPECT_EQ(address % 2, 0);
        EXPECT_GE(address, config().firstRegisterAddress());
        EXPECT_LE(address, config().lastRegisterAddress());
        EXPECT_TRUE(config().getBoardRegister(address).isSuccess());
    }
}

TEST_F(ShippedAssets, RegisterListLooksLikeARegulatorMap) {
    const auto &regs = config().boardRegisters();
    EXPECT_GE(regs.size(), 240);
    QSet<int> addresses;
    QSet<BoardRegisterDataType> types;
    QSet<BoardRegisterAccessType> access;
    int below400 = 0;
    for (const BoardRegister &r : regs) {
        EXPECT_EQ(r.relativeAddress % 2, 0) << r.name.toStdString();
        // Checked before the insert below, so a second register at the same address is caught and
        // reported by name.
        EXPECT_FALSE(addresses.contains(r.relativeAddress)) << r.name.toStdString();
        EXPECT_FALSE(r.description.isEmpty());
        addresses.insert(r.relativeAddress);
        types.insert(r.dataType);
        access.insert(r.accessType);
        // The comparison adds 1 or 0. The two minimums below add up to 220, so the total of 240 is
        // a separate demand.
        below400 += r.relativeAddress < 400;
    }
    EXPECT_EQ(types.size(), 4);
    EXPECT_EQ(access.size(), 2);
    EXPECT_GE(below400, 160);
    EXPECT_GE(regs.size() - below400, 60);
}

TEST_F(ShippedAssets, AlarmAreasFitTheCatalogue) {
    const auto &c = config();
    // Both ends belong to the area, hence the + 1: from 500 to 626 is 126 / 2 + 1 = 64 entries.
    const int logEntries = (c.alarmLogEndingRegisterAddress() - c.alarmLogStartingRegisterAddress()) / 2 + 1;
    const int durationEntries = (c.alarmLogDurationEndingRegisterAddress() - c.alarmLogDurationStartingRegisterAddress()) / 2 + 1;
    EXPECT_EQ(logEntries, 64);
    EXPECT_EQ(durationEntries, 64);

    const auto &alarms = registry->get<AlarmConfigLoader>().list();
    const int statisticWords = (c.alarmLogStatisticEndingRegisterAddress() - c.alarmLogStatisticStartingRegisterAddress()) / 2 + 1;
    // Two entries for each alarm and one extra pair: 16 alarms need 34.
    EXPECT_EQ(statisticWords, 2 * (alarms.size() + 1));

    QSet<qint64> keys;
    QSet<int> statSlots;
    for (const Alarm &a : alarms) {
        EXPECT_GT(a.key, 0);
        EXPECT_GE(a.bitIndex, 1);
        EXPECT_LE(a.bitIndex, alarms.size());
        keys.insert(a.key);
        statSlots.insert(a.bitIndex);
    }
    // Duplicates shrink a set. As each bitIndex lies between 1 and the number of alarms, finding
    // as many distinct values as alarms means each slot is used exactly once.
    EXPECT_EQ(keys.size(), alarms.size());
    EXPECT_EQ(statSlots.size(), alarms.size());
    EXPECT_GE(alarms.size(), 16);
}

TEST_F(ShippedAssets, FamiliesSupportDifferentAlarms) {
    const auto &loader = registry->get<AlarmConfigLoader>();
    const auto summit = loader.getSupported(Board::summit);
    const auto ridge = loader.getSupported(Board::ridge);
    ASSERT_TRUE(summit.is_ok());
    ASSERT_TRUE(ridge.is_ok());
    EXPECT_FALSE(ridge.value().isEmpty());
    EXPECT_NE(summit.value(), ridge.value());
}

TEST_F(ShippedAssets, PresetsStatusFlagsAndEnvironment) {
    const auto &presets = config().stabilityConfigs();
    ASSERT_EQ(presets.size(), 10);
    // Steps run in list order from 1.0 at index 0 to 10.0 at index 9; whole numbers this small are
    // exact in a double, so plain equality works.
    for (qsizetype i = 0; i < presets.size(); ++i) EXPECT_EQ(presets[i].step, double(i + 1));

    bool autotuningFlag = false;
    // One status whose key is exactly bit 23, 8388608, is enough; |= keeps a match found earlier
    // in the list.
    for (const Status &s : registry->get<StatusConfiguration>().supportedStatusList()) autotuningFlag |= s.key == (1 << 23);
    EXPECT_TRUE(autotuningFlag);

    const QList<int> bits{config().avrTypeBit1(), config().avrTypeBit2(), config().avrTypeBit3()};
    // Two equal bits would collapse in the set: 4, 5, 5 leaves a size of 2.
    EXPECT_EQ(QSet<int>(bits.begin(), bits.end()).size(), 3);

    EXPECT_FALSE(registry->get<Environment>().simulate());
    EXPECT_FALSE(config().advancedConfig1Params().isEmpty());
    EXPECT_FALSE(config().advancedConfig2Params().isEmpty());
}

TEST_F(ShippedAssets, PicturesAndFontsAreBundled) {
    const AssetBundle assets;
    const char *names[] = {"volt.png", "freq.png", "lams.png", "soft_start.png", "amp.png", "droop.png", "stab.png", "dump.png",
                           "chart.png", "upgrade.png", "hipster.jpg", "logo-white.png", "logo.png", "sensing_gain.png",
                           "fonts/Nunito-Regular.ttf", "fonts/Nunito-Bold.ttf"};
    // Names are relative to assets/, and a non-fatal check lets one run list every absent picture
    // or font.
    for (const char *name : names) EXPECT_TRUE(QFile::exists(assets.pathOf(QStringLiteral("assets/") + QLatin1String(name)))) << name;
}

} // namespace
