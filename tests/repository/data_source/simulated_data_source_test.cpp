#include "repository/data_source/simulated_data_source.h"

#include "boards/board_configuration.h"
#include "utils/assets.h"
#include "utils/dot_env.h"
#include "utils/environment.h"
#include "utils/random_source.h"
#include "utils/service_registry.h"

#include "support/await.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <bit>
#include <chrono>
#include <deque>
#include <tuple>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Hands out the scripted draws, then fixed fallbacks.
class ScriptedRandom final : public RandomSource {
public:
    // Assigning a new list drops draws left over from an earlier read, so a test sets the queues
    // again before a read that depends on them.
    std::deque<double> reals;
    std::deque<int> ints;
    double fallbackReal = 0.5;
    int fallbackInt = 0;
    double nextDouble() override { return take(reals, fallbackReal); }
    int nextInt(int n) override {
        const int v = take(ints, fallbackInt);
        // Catches a script that does not fit the range asked for: a scripted 299 passes only if n
        // is at least 300. It also fails for n = 0, where even the fallback 0 is out of range. The
        // check is not fatal, so the value is still returned.
        EXPECT_LT(v, n);
        return v;
    }

private:
    // The queue is taken by reference so that a draw is used up. An empty queue gives the fallback
    // as often as asked, which lets a test script just the draws it cares about.
    template <typename T>
    static T take(std::deque<T> &q, T fallback) {
        if (q.empty()) return fallback;
        T v = q.front();
        q.pop_front();
        return v;
    }
};

// Gives each test a fresh folder, registry and source. The random source is shared with the data
// source, so draws can be scripted after construction. Members are destroyed in reverse order: the
// source goes before the registry it was built on, and the registry before its folder.
class SimulatedBoard : public ::testing::Test {
protected:
    void SetUp() override {
        registry = makeRegistry(folder);
        // A fatal failure here leaves SetUp before the null registry is dereferenced, and
        // GoogleTest then skips the test body.
        ASSERT_TRUE(registry);
        config = &registry->get<BoardConfiguration>();
        source = std::make_unique<SimulatedDataSource>(*registry, random);
    }
    // The count is in 16-bit registers, two to a long word, so the default of 2 yields one value.
    QList<quint32> read(int address, int count = 2) { return awaitFor(source->readUint32List(address, count))->value(); }

    AssetFolder folder; // simulates a summit board; MAX_ERRORS 3
    std::unique_ptr<ServiceRegistry> registry;
    const BoardConfiguration *config = nullptr;
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    std::unique_ptr<SimulatedDataSource> source;
};

TEST_F(SimulatedBoard, StartsFromTheInitialTable) {
    EXPECT_EQ(read(config->statusRegisterAddress()), QList<quint32>{60u});
    EXPECT_EQ(read(config->configuration1RegisterAddress()), QList<quint32>{0x11185C0Cu});
    EXPECT_EQ(read(config->trimmerVOLTRegisterAddress()), QList<quint32>{0x4373AE50u});
    // The written word must replace the table's 0x11185C0C in later reads.
    ASSERT_TRUE(awaitFor(source->writeUint32(config->configuration1RegisterAddress(), 0xABCD))->isSuccess());
    EXPECT_EQ(read(config->configuration1RegisterAddress()), QList<quint32>{0xABCDu});
    // Connecting comes last on purpose of the check: the reads and the write above were already
    // served without it.
    EXPECT_TRUE(awaitFor(source->connect())->isSuccess());
}

TEST_F(SimulatedBoard, SoftwareConfigurationCarriesTheBoardType) {
    // The test configuration puts the type bits at 31, 5 and 6 and simulates a summit (number 1).
    const LongWord word = LongWord::fromUInt(read(config->softwareConfigRegisterAddress())[0]);
    // Type number 1 sets the first of the three listed bits and leaves the other two clear, so the
    // whole word is 1 << 31 = 0x80000000.
    EXPECT_TRUE(word.getBit(31));
    EXPECT_FALSE(word.getBit(5));
    EXPECT_FALSE(word.getBit(6));
    EXPECT_EQ(word.toUInt(), 0x80000000u);

    // Starting from a zero word shows exactly which bits setBoardType turns on: bit 6 alone for
    // this type, giving 0x40.
    const LongWord plus = source->setBoardType(LongWord::fromUInt(0), Board::summitPlus);
    EXPECT_EQ(plus.toUInt(), 1u << 6);
}

// A real draw decides whether a value moves, and an integer draw minus 10 is the step. Steps add
// up from the last value: 229 - 10 = 219, then 219 + 9 = 228. No integer is scripted where no
// change is expected; an unwanted step would take the fallback 0 and show as a drop of 10.
TEST_F(SimulatedBoard, MeasurementsDriftByWholeStepsOnlyWhenTheDrawSaysSo) {
    const int volt = config->voltageAverageRegisterAddress();
    random->reals = {0.5};                  // above 0.01: no change
    EXPECT_EQ(read(volt), QList<quint32>{0x43650000u}); // 229.0
    random->reals = {0.005};
    random->ints = {0};                      // 0 - 10
    EXPECT_EQ(read(volt), QList<quint32>{0x435B0000u}); // 219.0
    random->reals = {0.0};
    random->ints = {19};                     // 19 - 10
    EXPECT_EQ(read(volt), QList<quint32>{0x43640000u}); // 228.0

    // The step is 15 - 10 = 5, taken from the starting 100.0. The same draw of 0.09 would leave
    // the voltage alone, since its limit is 0.01.
    random->reals = {0.09};                  // excitation changes below 0.1
    random->ints = {15};
    EXPECT_EQ(read(config->excitationRegisterAddress()), QList<quint32>{0x42D20000u}); // 105.0
    random->reals = {0.06};                  // frequency only below 0.05
    EXPECT_EQ(read(config->frequencyMeasuredRegisterAddress()), QList<quint32>{0x42480000u}); // 50.0
}

TEST_F(SimulatedBoard, AlarmAreasFollowTheirRules) {
    // Supported keys of the summit family in catalogue order: 1, 2, 4, 8.
    ASSERT_TRUE(source->supportedAlarmKeys().has_value());
    EXPECT_EQ(*source->supportedAlarmKeys(), (QList<qint64>{1, 2, 4, 8}));

    random->reals = {0.5};
    EXPECT_EQ(read(config->alarmsRegisterAddress()), QList<quint32>{150u});
    // The low draw lets the alarm word change: 150 + 3 = 153, where 0.5 above left it at 150.
    random->reals = {0.05};
    random->ints = {3};
    EXPECT_EQ(read(config->alarmsRegisterAddress()), QList<quint32>{153u});

    random->ints = {63};
    EXPECT_EQ(read(config->alarmLogStartingIndexRegisterAddress()), QList<quint32>{63u});

    const int log = config->alarmLogStartingRegisterAddress();
    // The integers are positions in the key list, not keys: in {1, 2, 4, 8}, position 1 is 2 and
    // position 3 is 8, so the word reads 2 + 8 = 10.
    random->reals = {0.9, 0.9};
    random->ints = {1, 3};                   // keys 2 and 8 summed
    EXPECT_EQ(read(log), QList<quint32>{10u});
    random->reals = {0.2};                   // not above 0.3: no alarm
    EXPECT_EQ(read(log), QList<quint32>{0u});

    random->ints = {299};
    EXPECT_EQ(read(config->alarmLogDurationStartingRegisterAddress()), QList<quint32>{299u});

    const int stats = config->alarmLogStatisticStartingRegisterAddress(); // 52: a multiple of 4
    // The two words of a statistics entry follow different rules. At 52 a draw of 10 reads as 12,
    // even with the lowest real draw; at 54 a low real draw gives 0.
    random->ints = {10};
    random->reals = {0.0};
    EXPECT_EQ(read(stats), QList<quint32>{12u});
    random->ints = {10};
    random->reals = {0.1};                   // the time word may read 0
    EXPECT_EQ(read(stats + 2), QList<quint32>{0u});
}

// Address 90 takes a new draw at each read and is not kept in the cache, so two reads in a row
// differ. Storing the first draw would make the second read return 17 again.
TEST_F(SimulatedBoard, UnknownAddressesGiveFreshRandomValues) {
    random->ints = {17, 180};
    EXPECT_EQ(read(90), QList<quint32>{17u});
    EXPECT_EQ(read(90), QList<quint32>{180u});
    EXPECT_FALSE(source->fakeCache().contains(90));
}

TEST_F(SimulatedBoard, LongReadsGiveOneValuePerLongWord) {
    const int log = config->alarmLogStartingRegisterAddress(); // 3 long words: 40, 42, 44
    // Six registers make three long words. Just the size is checked, as the contents come from the
    // fallback draws.
    const auto values = read(log, 6);
    EXPECT_EQ(values.size(), 3);
    // 8: excitation, 10: status, 12: alarm word, each by its own rule
    EXPECT_EQ(read(config->statusRegisterAddress() - 2, 6), (QList<quint32>{0x42C80000u /* 100.0 */, 60u, 150u}));
    EXPECT_EQ(read(0, 124).size(), 62);
    // A count of one register still gives a whole long word; plain halving, 1 / 2 = 0, would give
    // an empty list.
    EXPECT_EQ(read(config->statusRegisterAddress(), 1), QList<quint32>{60u});
}

// Tells a list that is present but empty from one that cannot be loaded. Both must read as no
// alarm. With an empty list a pick by nextInt(0) would also fail the range check in
// ScriptedRandom.
TEST_F(SimulatedBoard, RandomAlarmIsNoneWhileNoAlarmIsKnown) {
    folder.write(QStringLiteral("config/alarms/supported_SUMMIT.json"), "[]");
    // A new source is built after the folder changed, because the fixture's own was made while the
    // four keys were still there.
    SimulatedDataSource empty(*registry, random);
    ASSERT_TRUE(empty.supportedAlarmKeys().has_value());
    EXPECT_EQ(empty.getRandomAlarm(), 0);

    QFile::remove(folder.path() + QStringLiteral("/config/alarms/supported_SUMMIT.json"));
    SimulatedDataSource unknown(*registry, random);
    EXPECT_FALSE(unknown.supportedAlarmKeys().has_value());
    // These draws are above 0.3, so the log would report an alarm if keys were known; the 0
    // therefore comes from the missing list.
    random->reals = {0.9, 0.9};
    EXPECT_EQ(awaitFor(unknown.readUint32List(config->alarmLogStartingRegisterAddress(), 2))->value(), QList<quint32>{0u});
}

// The stand-in for a board (orvato-cli serve) over the test map with two
// registers that have default values added, on a clock only the test moves.
class StandInBoard : public ::testing::Test {
protected:
    // Extends the base map with a numeric and a hexadecimal text default, and stores the result in
    // the test's own folder, leaving the fixture file as it was. This must happen before the
    // registry is made from that folder.
    void SetUp() override {
        QFile base(fixturePath(QStringLiteral("base/config/board_registers_config.json")));
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        QJsonArray map = QJsonDocument::fromJson(base.readAll()).array();
        for (const auto &[name, address, type, value] : {std::tuple{"LIMIT", 74, "Float", QJsonValue(243.5)},
                                                         std::tuple{"MASK", 76, "Binary", QJsonValue(QStringLiteral("0x00A5"))}})
            map.append(QJsonObject{{"name", name}, {"description", name}, {"relative_address", address}, {"access_type", "readWrite"},
                                   {"data_type", type}, {"unit", ""}, {"default_value", value}});
        folder.write(QStringLiteral("config/board_registers_config.json"), QJsonDocument(map).toJson());
        registry = makeRegistry(folder, {}, clock);
        ASSERT_TRUE(registry);
        config = &registry->get<BoardConfiguration>();
    }
    // The mode is always passed explicitly, so a test can build both kinds of board over the same
    // registry and clock.
    std::unique_ptr<SimulatedDataSource> board(std::shared_ptr<RandomSource> random, SimulatedDataSource::Mode mode) {
        return std::make_unique<SimulatedDataSource>(*registry, std::move(random), mode);
    }
    // QList::value(0) gives 0 when the list is empty instead of reading out of bounds.
    static quint32 read(SimulatedDataSource &source, int address) { return awaitFor(source.readUint32List(address, 2))->value().value(0); }

    AssetFolder folder;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<ServiceRegistry> registry;
    const BoardConfiguration *config = nullptr;
};

TEST_F(StandInBoard, EachRegisterHoldsItsMapDefaultOrWhatWasWrittenReadAfterRead) {
    // A draw that would change everything the demonstration changes.
    auto random = std::make_shared<ScriptedRandom>();
    // A draw of 0.0 is below the change limits used in the demonstration, and 7 means a step of 7
    // - 10 = -3. A fallback of 10 would be a step of 0, and the check after the clock moves would
    // fail.
    random->fallbackReal = 0.0;
    random->fallbackInt = 7;
    auto source = board(random, SimulatedDataSource::Mode::standIn);
    const struct {
        const char *what;
        int address;
        quint32 value;
    } cases[] = {
        {"float default", 74, 0x43738000u}, // 243.5
        {"binary default in hexadecimal", 76, 0xA5u},
        {"the serial number: the stand-in's own", 2, SimulatedDataSource::kStandInSerialNumber},
        {"default the type cannot hold", 40, 0u},
        {"alarm word", config->alarmsRegisterAddress(), 0u},
        {"last register", 80, 0u},
        {"starting table over the map", config->statusRegisterAddress(), 60u},
        {"configuration word 1", config->configuration1RegisterAddress(), 0x11185C0Cu},
        {"between the map's entries", 78, 0u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated reads show that reading neither uses up nor alters the value.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(read(*source, c.address), c.value);
    }
    ASSERT_TRUE(awaitFor(source->writeUint32(2, 0xCAFEu))->isSuccess());
    EXPECT_EQ(read(*source, 2), 0xCAFEu);
    EXPECT_EQ(read(*source, 2), 0xCAFEu);

    // Its measurements move with time only, however often they are read.
    const int volt = config->voltageAverageRegisterAddress();
    const quint32 before = read(*source, volt);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(read(*source, volt), before);
    // One step's worth of time is enough: the same draws that changed nothing over 50 reads now
    // move the voltage.
    clock->advance(std::chrono::milliseconds(SimulatedDataSource::kWalkStepMs));
    EXPECT_NE(read(*source, volt), before) << "a step is due and the draw takes it";
}

// However long the walk and however the draws fall, voltage, frequency and
// excitation stay around their nominal values: one step a read for the
// demonstration, one a step of the clock for the stand-in.
TEST_F(StandInBoard, MeasurementsStayWithinTheirBoundsHoweverLongTheyWalk) {
    using Mode = SimulatedDataSource::Mode;
    using Walk = SimulatedDataSource::Walk;
    // Undoes the source's draw - 10: a step of -10 needs the draw 0, and a step of 9 needs 19.
    // These are the ends of the draw range, so the two scripts push as hard as possible each way.
    const auto scripted = [](int step) {
        auto r = std::make_shared<ScriptedRandom>();
        r->fallbackReal = 0.0; // every step taken
        r->fallbackInt = step + 10;
        return std::shared_ptr<RandomSource>(r);
    };
    const struct {
        const char *name;
        std::shared_ptr<RandomSource> random;
        int direction; // of every step: -1 down, +1 up, 0 either
    } draws[] = {
        {"always down", scripted(-10), -1},
        {"always up", scripted(9), +1},
        {"at random", std::make_shared<DefaultRandomSource>(), 0},
    };
    const std::pair<int, Walk> measurements[] = {{config->voltageAverageRegisterAddress(), SimulatedDataSource::kVoltageWalk},
                                                 {config->frequencyMeasuredRegisterAddress(), SimulatedDataSource::kFrequencyWalk},
                                                 {config->excitationRegisterAddress(), SimulatedDataSource::kExcitationWalk}};
    for (const Mode mode : {Mode::demonstration, Mode::standIn}) {
        for (const auto &d : draws) {
            SCOPED_TRACE(std::string(mode == Mode::standIn ? "stand-in, " : "demonstration, ") + d.name);
            auto source = board(d.random, mode);
            for (const auto &[address, walk] : measurements) {
                double lowest = walk.nominal, highest = walk.nominal;
                for (int i = 0; i < 5000; ++i) {
                    if (mode == Mode::standIn) clock->advance(std::chrono::milliseconds(SimulatedDataSource::kWalkStepMs));
                    const double v = std::bit_cast<float>(source->valueAt(address)); // decoded here, not by the code under test
                    // Fatal checks stop at the first value out of bounds instead of reporting up
                    // to 5000 of them. The bounds themselves are allowed.
                    ASSERT_GE(v, walk.nominal - walk.span) << "address " << address << " after " << i << " steps";
                    ASSERT_LE(v, walk.nominal + walk.span) << "address " << address << " after " << i << " steps";
                    lowest = std::min(lowest, v);
                    highest = std::max(highest, v);
                }
                // It did walk: out to the edge it was heading for, and turned back.
                if (d.direction < 0) {
                    // The longest step is 10, so a walk may turn back up to that far from the edge
                    // without touching it. The margin still proves that it travelled nearly the
                    // whole span.
                    EXPECT_LE(lowest, walk.nominal - walk.span + 10);
                } else if (d.direction > 0) {
                    EXPECT_GE(highest, walk.nominal + walk.span - 10);
                } else {
                    // Random steps promise no particular edge, just that the value moved at all.
                    EXPECT_LT(lowest, highest);
                }
            }
        }
    }
    // Checks the constants themselves: the lower bound can be reached, so it has to lie above
    // zero.
    EXPECT_GT(SimulatedDataSource::kFrequencyWalk.nominal - SimulatedDataSource::kFrequencyWalk.span, 0) << "never a negative frequency";
}

TEST(SimulatedBoardType, IsTheOneDotEnvNamesInAnyLetterCase) {
    const struct {
        const char *name;
        std::optional<Board> board; // nullopt: start-up stops with the error
    } cases[] = {{"SummitPlus", Board::summitPlus}, {"RIDGE", Board::ridge}, {"summitMax", Board::summitMax}, {"plateau", std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AssetFolder folder;
        folder.write(QStringLiteral(".env"), QByteArray("SIMULATE=false\nSIMULATE_BOARD=") + c.name +
                                                 "\nMAX_ERRORS=3\nWEBSITE_URL=https://example.com/\nPRODUCTS_URL=/p\nDOWNLOADS_URL=/d\nFAQ_URL=/f\nCONTACTS_URL=/c\n");
        DotEnv dotEnv;
        const auto env = EnvironmentImpl::init(AssetBundle(folder.path()), dotEnv);
        // Loading must succeed even for the unknown name: the board type is judged later, by
        // simulatedBoard, and that is where the error is expected.
        ASSERT_TRUE(env.is_ok()) << env.error().toStdString();
        const Result<Board> board = simulatedBoard(*env.value());
        // The expected error text spells out "plateau", so another invalid name added to the cases
        // would need its own text.
        if (c.board) EXPECT_EQ(board.value_opt(), c.board);
        else EXPECT_EQ(board.error(), QStringLiteral(".env: key \"SIMULATE_BOARD\": \"plateau\" names no board type"));
    }
}

} // namespace
