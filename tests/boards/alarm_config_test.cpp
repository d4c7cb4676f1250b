/*
 * Runs the alarm loader, and the configuration that sits on it, against files in an asset folder.
 * The fixture loads the catalogue before each test; some tests then rewrite or delete a family's
 * support file, so that the next query shows whether the disk or an earlier answer is used. Lists
 * are compared by mnemonic, so order and duplicates count.
 */
#include "boards/alarm_config_loader.h"
#include "boards/alarm_configuration.h"
#include "utils/service_registry.h"

#include "support/asset_folder.h"

#include <gtest/gtest.h>

using namespace orvato;
using orvato::testing::AssetFolder;

namespace {

QStringList mnemonics(const QList<Alarm> &alarms) {
    QStringList out;
    for (const Alarm &a : alarms) out << a.mnemonic;
    return out;
}

class AlarmCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = AlarmConfigLoader::init(AssetBundle(folder.path()));
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests use loader
        // without checking it for null.
        ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
        loader = loaded.value();
    }
    AssetFolder folder;
    std::shared_ptr<AlarmConfigLoader> loader;
};

TEST_F(AlarmCatalogue, LoadsEveryAlarmInFileOrder) {
    ASSERT_EQ(loader->list().size(), 4);
    EXPECT_EQ(loader->list()[2], (Alarm{3, 4, QStringLiteral("Over excitation"), QStringLiteral("OE")}));
}

TEST_F(AlarmCatalogue, FamiliesShareTheirSupportList) {
    struct Case {
        Board board;
        QStringList expected;
    };
    // The SUMMIT list names DIO first, UV twice and an unknown XYZ: catalogue order wins,
    // duplicates collapse and unknown mnemonics vanish.
    const QStringList summit{QStringLiteral("UV"), QStringLiteral("OV"), QStringLiteral("OE"), QStringLiteral("DIO")};
    const QStringList ridge{QStringLiteral("UV"), QStringLiteral("OE")};
    const Case cases[] = {{Board::summit, summit}, {Board::summitMax, summit}, {Board::summitPlus, summit},
                          {Board::ridge, ridge},   {Board::ridgePlus, ridge}};
    for (const Case &c : cases) {
        SCOPED_TRACE(boardName(c.board).toStdString());
        auto supported = loader->getSupported(c.board);
        ASSERT_TRUE(supported.is_ok());
        EXPECT_EQ(mnemonics(supported.value()), c.expected);
    }
}

TEST_F(AlarmCatalogue, SupportListsAreReadAfreshOnEveryQuery) {
    // Written after SetUp has built the loader: a list remembered from then would still give UV
    // and OE.
    folder.write(QStringLiteral("config/alarms/supported_RIDGE.json"), R"(["OV"])");
    EXPECT_EQ(mnemonics(loader->getSupported(Board::ridge).value()), QStringList{QStringLiteral("OV")});
}

TEST_F(AlarmCatalogue, ConfigurationFollowsTheLastBoardTypeAndKeepsItOnFailure) {
    ServiceRegistry registry;
    registry.add<AlarmConfigLoader>(loader);
    AlarmConfiguration configuration(registry);
    // Until a board type is set the answer is an error, not an empty list.
    EXPECT_TRUE(configuration.supportedAlarms().is_err());

    ASSERT_TRUE(configuration.setBoardType(Board::ridgePlus).is_ok());
    EXPECT_EQ(configuration.supportedAlarms().value().size(), 2);

    // This text does not parse as JSON, so the call fails and the two alarms read for ridgePlus
    // stay in force, not SUMMIT's four.
    folder.write(QStringLiteral("config/alarms/supported_SUMMIT.json"), "[broken");
    EXPECT_TRUE(configuration.setBoardType(Board::summit).is_err());
    EXPECT_EQ(mnemonics(configuration.supportedAlarms().value()), (QStringList{QStringLiteral("UV"), QStringLiteral("OE")}));

    // ridgePlus was answered from this same file above, so a success here would mean a remembered
    // list; the error has to name the file.
    QFile::remove(folder.path() + QStringLiteral("/config/alarms/supported_RIDGE.json"));
    const auto missing = configuration.setBoardType(Board::ridge);
    ASSERT_TRUE(missing.is_err());
    EXPECT_TRUE(missing.error().contains(QStringLiteral("supported_RIDGE.json"))) << missing.error().toStdString();
}

} // namespace
