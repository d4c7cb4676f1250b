#include "repository/data_source/generator_model.h"

#include "boards/board_configuration.h"
#include "repository/data_source/simulated_data_source.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

#include "support/await.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace orvato;
using namespace orvato::testing;

namespace {

constexpr double kSetPoint = 230.0;

// The voltage every 10 ms over `seconds` after a step of the load at 1 s, from
// a load that has long settled.
struct Response {
    double lowest = INFINITY;
    double highest = -INFINITY;
    double last = 0;
    int crossings = 0;       // passes through the set point
    double firstSwing = 0;   // the largest departure before the first crossing
    double thirdSwing = 0;   // and between the second and third
};

Response respond(const LoopTuning &tuning, double fromPercent, double toPercent, double seconds = 20) {
    GeneratorModel model;
    model.setLoad(-60000, fromPercent);
    model.setLoad(1000, toPercent);
    Response r;
    double previous = 0;
    for (qint64 ms = 1000; ms <= 1000 + qint64(seconds * 1000); ms += 10) {
        const double v = model.voltageAt(ms, kSetPoint, tuning);
        const double d = v - kSetPoint;
        r.lowest = std::min(r.lowest, v);
        r.highest = std::max(r.highest, v);
        if (previous != 0 && d != 0 && (previous < 0) != (d < 0)) ++r.crossings;
        if (r.crossings == 0) r.firstSwing = std::max(r.firstSwing, std::abs(d));
        if (r.crossings == 2) r.thirdSwing = std::max(r.thirdSwing, std::abs(d));
        if (d != 0) previous = d;
        r.last = v;
    }
    return r;
}

// Three of the board's stability presets, softest first (slider steps 1, 4 and 8).
const LoopTuning kSoft{.kp = 2.0, .ti = 0.6, .td = 0.02};
const LoopTuning kMiddle{.kp = 6.5, .ti = 0.48, .td = 0.05};
const LoopTuning kStiff{.kp = 12.5, .ti = 0.32, .td = 0.09};

// Load switched on: the voltage falls, comes back past the set point and
// settles on it; a stiffer tuning dips less and overshoots more.
TEST(GeneratorModel, AStifferTuningDipsLessAndOvershootsMore) {
    const Response soft = respond(kSoft, 0, 100), middle = respond(kMiddle, 0, 100), stiff = respond(kStiff, 0, 100);
    for (const Response *r : {&soft, &middle, &stiff}) {
        EXPECT_LT(r->lowest, kSetPoint * 0.95) << "a whole load switched on dips";
        EXPECT_NEAR(r->last, kSetPoint, 1e-3) << "and settles on the set point";
    }
    EXPECT_LT(kSetPoint - stiff.lowest, kSetPoint - middle.lowest);
    EXPECT_LT(kSetPoint - middle.lowest, kSetPoint - soft.lowest);
    EXPECT_GT(stiff.highest - kSetPoint, middle.highest - kSetPoint);
    EXPECT_GT(middle.highest - kSetPoint, soft.highest - kSetPoint);
    // The middle preset's figure, as docs/simulated-generator.md gives it: 13 % of the set point.
    EXPECT_NEAR((kSetPoint - middle.lowest) / kSetPoint, 0.13, 0.005);
}

// The response scales with the step, and load switched off rises first.
TEST(GeneratorModel, TheResponseFollowsTheSizeAndDirectionOfTheStep) {
    const struct {
        double from, to;
        double dipShare; // of the whole load's dip; negative: a rise
    } steps[] = {{0, 50, 0.5}, {50, 80, 0.3}, {80, 100, 0.2}, {100, 0, -1.0}};
    const double whole = kSetPoint - respond(kMiddle, 0, 100).lowest;
    for (const auto &s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + " to " + std::to_string(s.to));
        const Response r = respond(kMiddle, s.from, s.to);
        if (s.dipShare > 0) EXPECT_NEAR(kSetPoint - r.lowest, s.dipShare * whole, 1e-6);
        else EXPECT_NEAR(r.highest - kSetPoint, -s.dipShare * whole, 1e-6);
    }
}

// An integral time far too short leaves the loop undamped: it swings about
// the set point, each swing larger than the one before, within the machine's limits.
TEST(GeneratorModel, AnUnstableTuningOscillates) {
    const Response r = respond(LoopTuning{.kp = 6.5, .ti = 0.1, .td = 0.05}, 0, 50);
    EXPECT_GE(r.crossings, 4);
    EXPECT_GT(r.thirdSwing, r.firstSwing);
    EXPECT_GE(r.lowest, kSetPoint * 0.5 - 1e-9);
    EXPECT_LE(r.highest, kSetPoint * 1.5 + 1e-9);
}

// Steps given out of order land in order: the same load and the same voltage.
TEST(GeneratorModel, StepsGivenOutOfOrderAreTakenInTimeOrder) {
    GeneratorModel ordered, shuffled;
    for (const auto &[ms, percent] : {std::pair{5000, 50.0}, {15000, 80.0}, {25000, 100.0}, {35000, 0.0}}) ordered.setLoad(ms, percent);
    for (const auto &[ms, percent] : {std::pair{25000, 100.0}, {5000, 50.0}, {35000, 0.0}, {15000, 80.0}}) shuffled.setLoad(ms, percent);
    for (qint64 ms = 0; ms < 45000; ms += 250) {
        EXPECT_DOUBLE_EQ(shuffled.loadPercentAt(ms), ordered.loadPercentAt(ms)) << ms;
        EXPECT_DOUBLE_EQ(shuffled.voltageAt(ms, kSetPoint, kMiddle), ordered.voltageAt(ms, kSetPoint, kMiddle)) << ms;
    }
    EXPECT_DOUBLE_EQ(ordered.loadPercentAt(20000), 80.0);
}

// The governor's answer: frequency dips with load switched on, however the regulator is tuned.
TEST(GeneratorModel, FrequencyDipsWithTheLoadAndRecovers) {
    GeneratorModel model;
    model.setLoad(1000, 100);
    double lowest = INFINITY;
    for (qint64 ms = 1000; ms < 20000; ms += 10) lowest = std::min(lowest, model.frequencyAt(ms, 50.0));
    EXPECT_LT(lowest, 50.0 * 0.97);
    EXPECT_NEAR(model.frequencyAt(40000, 50.0), 50.0, 1e-3);
    EXPECT_DOUBLE_EQ(model.frequencyAt(999, 50.0), 50.0) << "nothing before the step";
}

// A load bank's plan as the stand-in board takes it.
TEST(GeneratorModel, LoadStepsAreReadFromTheirText) {
    const auto steps = parseLoadSteps(QStringLiteral("5:50,15:80, 25:100,35:0,0.5:12.5"));
    ASSERT_TRUE(steps);
    EXPECT_EQ(*steps, (QList<std::pair<double, double>>{{5, 50}, {15, 80}, {25, 100}, {35, 0}, {0.5, 12.5}}));
    for (const char *bad : {"", "5", "5:", ":50", "5:101", "-1:50", "5:-1", "5:50,", "5:50;15:80", "a:50", "5:nan", "1e9:50"})
        EXPECT_FALSE(parseLoadSteps(QString::fromLatin1(bad))) << bad;
}

// The simulated board under load: its voltage register answers the model
// with the tuning its KP, TI and TD registers hold, around its set point,
// and nothing random; a stiffer preset written to it dips less.
TEST(SimulatedGenerator, TheBoardsVoltageFollowsTheLoadAndTheTuningItHolds) {
    AssetFolder folder;
    auto clock = std::make_shared<VirtualClock>();
    auto registry = makeRegistry(folder, {}, clock);
    ASSERT_TRUE(registry);
    const auto &config = registry->get<BoardConfiguration>();
    const auto dipWith = [&](const LoopTuning &tuning) {
        SimulatedDataSource board(*registry, nullptr, SimulatedDataSource::Mode::standIn);
        board.store(config.trimmerVOLTRegisterAddress(), 0x43660000u); // 230.0 V
        board.store(config.kpRegisterAddress(), LongWord::fromDouble(tuning.kp).toUInt());
        board.store(config.tiRegisterAddress(), LongWord::fromDouble(tuning.ti).toUInt());
        board.store(config.tdRegisterAddress(), LongWord::fromDouble(tuning.td).toUInt());
        board.planLoadSteps({{1.0, 100.0}});
        double lowest = INFINITY;
        for (int i = 0; i < 400; ++i) {
            const double volts = LongWord::fromUInt(awaitFor(board.readUint32List(config.voltageAverageRegisterAddress(), 2))->value().at(0)).toDouble();
            if (i == 0) {
                EXPECT_DOUBLE_EQ(volts, 230.0) << "the set point before the step";
            }
            lowest = std::min(lowest, volts);
            clock->advance(std::chrono::milliseconds(25));
        }
        EXPECT_DOUBLE_EQ(board.loadPercent(), 100.0);
        return 230.0 - lowest;
    };
    const double soft = dipWith(kSoft), stiff = dipWith(kStiff);
    EXPECT_GT(soft, 0.0);
    EXPECT_LT(stiff, soft);
}

} // namespace
