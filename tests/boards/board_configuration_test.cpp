/*
 * Loads the board configuration from an asset folder and checks what comes out: the register list,
 * the addresses and units derived from it, and the settings beside it. Tests of good input go
 * through loadFrom and read the resulting object; tests of single fields build a one-entry
 * register list with entry and pass it to loadError, where an empty text means that loading
 * succeeded.
 */
#include "boards/board_configuration.h"
#include "utils/assets.h"
#include "utils/dot_env.h"

#include "support/asset_folder.h"

#include <gtest/gtest.h>

using namespace orvato;
using orvato::testing::AssetFolder;

namespace {

// A failed load is recorded with EXPECT, because ASSERT cannot be used in a function that returns
// a value, and gives nullptr. Callers therefore assert the pointer before they use it, which ends
// the test there instead of dereferencing null.
std::shared_ptr<BoardConfiguration> loadFrom(const AssetFolder &folder) {
    DotEnv dotEnv;
    auto config = BoardConfiguration::init(AssetBundle(folder.path()), dotEnv);
    EXPECT_TRUE(config.is_ok()) << config.errorMessage().value_or(QString()).toStdString();
    return config.is_ok() ? config.value() : nullptr;
}

// Replaces only the register list and leaves the folder's other files as they are, so the error
// text can be put down to the entry under test. Success gives an empty string.
QString loadError(const QByteArray &registerList) {
    AssetFolder folder;
    folder.write(QStringLiteral("config/board_registers_config.json"), registerList);
    DotEnv dotEnv;
    auto config = BoardConfiguration::init(AssetBundle(folder.path()), dotEnv);
    return config.errorMessage().value_or(QString());
}

// extra is spliced in after the unit, still inside the object, so it must begin with a comma: `,
// "min_value": 1` ends the entry as `"unit": "V", "min_value": 1}]`.
QByteArray entry(const QByteArray &dataType, const QByteArray &extra = {}) {
    return R"([{"name": "A", "description": "d", "relative_address": 2, "access_type": "readOnly", "data_type": ")" + dataType +
           R"(", "unit": "V")" + extra + "}]";
}

TEST(BoardConfiguration, DataTypeNames) {
    struct Case {
        const char *text;
        std::optional<BoardRegisterDataType> type;
    };
    // Names are matched by exact spelling, not by ignoring case: float is accepted in two
    // spellings, yet "FLOAT", "int" and "uint32" are refused. nullopt marks a name that must be
    // refused.
    const Case cases[] = {{"Float", BoardRegisterDataType::float_}, {"float", BoardRegisterDataType::float_},
                          {"Int", BoardRegisterDataType::int_},     {"Uint32", BoardRegisterDataType::uInt},
                          {"Binary", BoardRegisterDataType::binary}, {"uint32", std::nullopt},
                          {"int", std::nullopt},                     {"FLOAT", std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString error = loadError(entry(c.text));
        if (c.type) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        } else {
            EXPECT_TRUE(error.contains(QStringLiteral("Unknown BoardRegisterDataType: ") + QLatin1String(c.text))) << error.toStdString();
        }
    }
}

TEST(BoardConfiguration, RegisterFieldsFollowTheLoadingRules) {
    AssetFolder folder;
    auto config = loadFrom(folder);
    ASSERT_TRUE(config);
    const auto &regs = config->boardRegisters();
    // Stops the test before the indexing below if the list is shorter; the indices also pin the
    // order of the entries.
    ASSERT_EQ(regs.size(), 7);

    EXPECT_EQ(regs[0].name, QStringLiteral("VOLT"));
    EXPECT_EQ(regs[0].dataType, BoardRegisterDataType::float_);
    EXPECT_EQ(regs[0].accessType, BoardRegisterAccessType::readOnly);
    EXPECT_EQ(regs[0].defaultValue, QStringLiteral("5"));        // a numeric default becomes its text
    EXPECT_EQ(regs[0].minValue, QStringLiteral("0"));
    EXPECT_EQ(regs[0].maxValue, QStringLiteral("405"));

    EXPECT_EQ(regs[1].dataType, BoardRegisterDataType::float_);
    EXPECT_EQ(regs[1].accessType, BoardRegisterAccessType::readWrite);
    // A missing default and a missing limit differ: the default becomes the four-letter text
    // "null", while the limits stay nullopt.
    EXPECT_EQ(regs[1].defaultValue, QStringLiteral("null"));     // absent default
    EXPECT_EQ(regs[1].minValue, std::nullopt);
    EXPECT_EQ(regs[1].maxValue, std::nullopt);

    EXPECT_EQ(regs[2].dataType, BoardRegisterDataType::uInt);
    // Defaults are kept as text and not checked against the data type: "abc" stays on an unsigned
    // register and "-2.5" on an integer one.
    EXPECT_EQ(regs[2].defaultValue, QStringLiteral("abc"));
    EXPECT_EQ(regs[3].dataType, BoardRegisterDataType::int_);
    EXPECT_EQ(regs[3].defaultValue, QStringLiteral("-2.5"));
    EXPECT_EQ(regs[4].dataType, BoardRegisterDataType::binary);
    EXPECT_EQ(regs[4].defaultValue, QStringLiteral("null"));     // explicit null
}

TEST(BoardConfiguration, FirstAndLastAddressesAreTheSmallestAndLargest) {
    AssetFolder folder;
    // The largest address stands in the middle, so taking the first and last entries would give 2
    // and 10 instead of 2 and 40.
    folder.write(QStringLiteral("config/board_registers_config.json"),
                 R"([{"name": "A", "description": "a", "relative_address": 2, "access_type": "readOnly", "data_type": "Int", "unit": ""},
                     {"name": "B", "description": "b", "relative_address": 40, "access_type": "readOnly", "data_type": "Int", "unit": ""},
                     {"name": "C", "description": "c", "relative_address": 10, "access_type": "readOnly", "data_type": "Int", "unit": ""}])");
    auto config = loadFrom(folder);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->firstRegisterAddress(), 2);
    EXPECT_EQ(config->lastRegisterAddress(), 40);
}

TEST(BoardConfiguration, LookupGivesTheFirstEntryAtAnAddressOrAnError) {
    AssetFolder folder;
    auto config = loadFrom(folder);
    ASSERT_TRUE(config);
    const auto shared = config->getBoardRegister(10);
    ASSERT_TRUE(shared.isSuccess());
    // VOLT is also entry 0 of the list, so a lookup that let a later entry at address 10 win would
    // fail here.
    EXPECT_EQ(shared.value().name, QStringLiteral("VOLT"));
    const auto none = config->getBoardRegister(4);
    ASSERT_TRUE(none.isError());
    EXPECT_FALSE(none.error().isEmpty());
}

// The chart and the report label a session's lines with these units.
TEST(BoardConfiguration, SessionLinesInTheDashboardsOrderWithTheMapsUnits) {
    AssetFolder folder;
    // No entry at the frequency's address 6.
    folder.write(QStringLiteral("config/board_registers_config.json"),
                 R"([{"name": "EXC", "description": "e", "relative_address": 8, "access_type": "readOnly", "data_type": "Float", "unit": "%"},
                     {"name": "VAVG", "description": "v", "relative_address": 4, "access_type": "readOnly", "data_type": "Float", "unit": "V"}])");
    auto config = loadFrom(folder);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->sessionLineAddresses(), (std::array<int, 3>{4, 6, 8}));
    // Units follow the order of the addresses, not of the file, which lists 8 before 4. Address 6
    // has no entry and gives an empty unit in its place, so "%" stays at index 2, matched with
    // address 8.
    EXPECT_EQ(config->sessionLineUnits(), (QStringList{QStringLiteral("V"), QString(), QStringLiteral("%")}));
}

TEST(BoardConfiguration, SettingsFlagsAndPresets) {
    AssetFolder folder;
    auto config = loadFrom(folder);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->trimmerVOLTRegisterAddress(), 0x24);
    EXPECT_EQ(config->avrTypeBit1(), 31);
    EXPECT_EQ(config->avrTypeBit2(), 5);
    EXPECT_EQ(config->alarmLogStatisticEndingRegisterAddress(), 70);
    EXPECT_EQ(config->autotuningWriteRegisterAddress(), 66);
    EXPECT_DOUBLE_EQ(config->voltageConversionRate(), 2.5);
    EXPECT_EQ(config->addressSettings().size(), 31);

    ASSERT_EQ(config->advancedConfig1Params().size(), 2);
    EXPECT_EQ(config->advancedConfig1Params()[1], (RegisterFlag{3, QStringLiteral("TRIM_STAB_EN"), QStringLiteral("Stability trimmer connected")}));
    ASSERT_EQ(config->advancedConfig2Params().size(), 1);

    ASSERT_EQ(config->stabilityConfigs().size(), 2);
    EXPECT_EQ(config->stabilityConfigs()[1], (StabilityConfig{2, 3.5, 0.56, 0.03}));
    // The exact text matters: keys in the order step, kp, ti, td, no spaces, and whole numbers
    // written with a decimal, so 1 becomes 1.0.
    EXPECT_EQ(config->stabilityConfigs()[0].toJson(), QStringLiteral(R"({"step":1.0,"kp":2.0,"ti":0.6,"td":0.02})"));
}

// An explicit null limit counts as absent. A bare number is refused with the key named in the
// error, unlike a numeric default, which is turned into its text.
TEST(BoardConfiguration, LimitsMustBeTextsWhenPresent) {
    EXPECT_TRUE(loadError(entry("Float", R"(, "min_value": "1", "max_value": null)")).isEmpty());
    EXPECT_TRUE(loadError(entry("Float", R"(, "min_value": 1)")).contains(QStringLiteral("\"min_value\"")));
}

} // namespace
