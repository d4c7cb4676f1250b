// Load-step analysis over waveforms built here, whose figures follow from how
// they were built: a linear ramp to depth d over r seconds from t0, then an
// exponential return with time constant tau, leaves a band of b (fraction of
// rated) at t0 + r*b/|d| and re-enters it at t0 + r + tau*ln(|d|/b).
#include "model/load_step.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace orvato;

namespace {

constexpr double kRatedV = 230;
constexpr double kRatedF = 50;
// One reading every 40 ms is 25 a second. The moments the tests aim at exactly, such as the bottom
// of a ramp, are placed on multiples of this beat.
constexpr qint64 kPeriodMs = 40;
constexpr double kPeriodS = kPeriodMs / 1000.0;

// Fractional departure from rated at t seconds.
using Waveform = std::function<double(double)>;

// No departure at all: capture() turns this into exactly the rated value.
Waveform flat() {
    return [](double) { return 0.0; };
}

// Ramp to depth over rampS from atS, then back with time constant tauS.
Waveform excursion(double atS, double depth, double rampS, double tauS) {
    // The parameters are copied into the function, since it is called long after excursion() has
    // returned.
    return [=](double t) {
        if (t <= atS) return 0.0;
        // Rises linearly from 0 to the full depth. For a depth of -0.15 over 0.16 s from 3 s it
        // gives -0.075 at 3.08 s and -0.15 at 3.16 s, where the return takes over without a jump.
        if (t <= atS + rampS) return depth * (t - atS) / rampS;
        return depth * std::exp(-(t - atS - rampS) / tauS);
    };
}

// Departures add up, so a second excursion can start on the tail of the first. Both functions are
// taken by value, which lets a caller write v = v + w without the result calling itself.
Waveform operator+(Waveform a, Waveform b) {
    return [=](double t) { return a(t) + b(t); };
}

// A hole in the capture. Readings exactly at either end are kept, so the first reading after the
// hole is the one at toS when toS lies on the beat.
struct Stretch {
    double fromS, toS; // no reading strictly between
};

// Readings every kPeriodMs up to endS; with jitter each answer comes a few ms off the beat.
QList<LoadStepSample> capture(double endS, const Waveform &v, const Waveform &f, const QList<Stretch> &missing = {},
                              bool jitter = false) {
    // The offsets repeat every four readings and are far smaller than the beat, so the times still
    // rise: 0, 47, 75, 123, 160. Each fourth reading falls exactly on the beat.
    static constexpr qint64 offsets[] = {0, 7, -5, 3};
    QList<LoadStepSample> out;
    // The reading at endS itself is included: 12 s gives k from 0 to 300, which is 301 readings.
    for (qint64 k = 0; k * kPeriodMs <= qint64(endS * 1000); ++k) {
        const qint64 ms = k * kPeriodMs + (jitter ? offsets[k % 4] : 0);
        // The waveform is evaluated at the jittered time, so a reading's value and its stamp
        // belong together.
        const double t = double(ms) / 1000.0;
        if (std::any_of(missing.begin(), missing.end(), [&](const Stretch &s) { return t > s.fromS && t < s.toS; })) continue;
        out.append({.timeMs = ms, .voltage = kRatedV * (1 + v(t)), .frequency = kRatedF * (1 + f(t))});
    }
    return out;
}

// The first reading time of the beat strictly after t.
double firstBeatAfter(double t) { return (std::floor(t / kPeriodS + 1e-9) + 1) * kPeriodS; }

// Gives the limits a test is judged by; a name other than G3 or Site gets G2. The classes are
// static, so callers may hold on to the reference.
const PerformanceClass &classNamed(const char *name) {
    static const PerformanceClass g2{
        .name = QStringLiteral("G2"),
        .voltage = {.tolerancePercent = 2.5, .acceptanceDeviationPercent = -20, .rejectionDeviationPercent = 25, .recoverySeconds = 6},
        .frequency = {.tolerancePercent = 1.5, .acceptanceDeviationPercent = -10, .rejectionDeviationPercent = 12, .recoverySeconds = 5}};
    static const PerformanceClass g3{
        .name = QStringLiteral("G3"),
        .voltage = {.tolerancePercent = 1, .acceptanceDeviationPercent = -15, .rejectionDeviationPercent = 20, .recoverySeconds = 4},
        .frequency = {.tolerancePercent = 0.5, .acceptanceDeviationPercent = -7, .rejectionDeviationPercent = 10, .recoverySeconds = 3}};
    static const PerformanceClass custom{
        .name = QStringLiteral("Site"),
        .voltage = {.tolerancePercent = 3, .acceptanceDeviationPercent = -10, .rejectionDeviationPercent = 10, .recoverySeconds = 2},
        .frequency = {.tolerancePercent = 2, .acceptanceDeviationPercent = -8, .rejectionDeviationPercent = 8, .recoverySeconds = 2}};
    return QLatin1String(name) == QLatin1String("G3") ? g3 : QLatin1String(name) == QLatin1String("Site") ? custom : g2;
}

// For captures that must be accepted. On an error it records a failure and returns an empty
// analysis, and the caller's check on the number of steps then ends the test before a step is
// read. Tests of the error itself call analyzeLoadSteps directly.
LoadStepAnalysis analyze(const QList<LoadStepSample> &samples, const PerformanceClass &pc) {
    auto r = analyzeLoadSteps(samples, kRatedV, kRatedF, pc);
    EXPECT_TRUE(r.is_ok()) << r.error().toStdString();
    return r.value_or(LoadStepAnalysis{});
}

// One quantity's excursion and the figures it must give.
struct Dip {
    // The depth is a fraction of rated with its sign: negative for a dip, positive for a rise. The
    // default is no excursion.
    double depth = 0, rampS = 0, tauS = 1;
};
// The ramp is linear, so the band is left after the share band / |depth| of it. For -0.18 over
// 0.16 s from 3 s and a band of 0.025 that is 3.022 s. It holds only for a depth beyond the band.
double leaveTime(double atS, const Dip &d, double band) { return atS + d.rampS * band / std::fabs(d.depth); }
// Solves |depth| * exp(-t / tau) = band for t, counted from the bottom of the ramp.
double reentryTime(double atS, const Dip &d, double band) { return atS + d.rampS + d.tauS * std::log(std::fabs(d.depth) / band); }

TEST(LoadStepAnalysis, RampAndExponentialReturnGiveTheirAnalyticFigures) {
    struct Case {
        const char *name;
        double atS, endS;
        Dip v, f;
        bool jitter;
    };
    // In the last case the frequency leaves its band at 2.4 + 0.08 * 0.015 / 0.08 = 2.415 s, while
    // the slow voltage ramp takes until 2.72 s. The step has to start with whichever quantity goes
    // first.
    const Case cases[] = {
        {"DeepFastVoltageSlowerFrequency", 4.0, 14.0, {-0.18, 0.16, 0.4}, {-0.06, 0.32, 0.6}, false},
        {"ShallowSlowVoltageOffTheBeat", 3.2, 16.0, {-0.10, 0.16, 1.2}, {-0.03, 0.48, 0.8}, true},
        {"FrequencyLeadsTheDip", 2.4, 12.0, {-0.05, 0.64, 0.3}, {-0.08, 0.08, 0.5}, false},
    };
    const PerformanceClass &pc = classNamed("G2");
    const double bv = pc.voltage.tolerancePercent / 100, bf = pc.frequency.tolerancePercent / 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = capture(c.endS, excursion(c.atS, c.v.depth, c.v.rampS, c.v.tauS),
                                     excursion(c.atS, c.f.depth, c.f.rampS, c.f.tauS), {}, c.jitter);
        const LoadStepAnalysis a = analyze(samples, pc);
        // Readings on a 40 ms beat (jitter or not, 4 per 160 ms on average), the last at endS.
        EXPECT_NEAR(a.sampleRateHz, double(samples.size() - 1) / c.endS, 1e-9);
        // In the jittered case the reading at 16 s is number 400, whose offset is 0, so the rate
        // is exactly 400 / 16 = 25.
        EXPECT_NEAR(a.sampleRateHz, 25.0, 0.01);
        ASSERT_EQ(a.steps.size(), 1);
        const LoadStep &s = a.steps[0];
        EXPECT_EQ(s.kind, LoadStepKind::acceptance);
        const double slack = kPeriodS + 0.008; // one reading, plus the jitter
        // One step covers both quantities, so its start is the earlier of the two crossings, seen
        // at the next reading at the latest.
        const double firstLeave = std::min(leaveTime(c.atS, c.v, bv), leaveTime(c.atS, c.f, bf));
        EXPECT_GE(s.startSeconds, firstLeave - 0.008);
        EXPECT_LE(s.startSeconds, firstLeave + slack);

        struct Expect {
            const char *quantity;
            const QuantityResponse &r;
            Dip dip;
            double band, rated;
        };
        // Runs the same checks on both quantities, each against its own band and rated value.
        for (const Expect &e : {Expect{"voltage", s.voltage, c.v, bv, kRatedV}, Expect{"frequency", s.frequency, c.f, bf, kRatedF}}) {
            SCOPED_TRACE(e.quantity);
            // The ramp's bottom falls on a reading whose jitter is 0.
            EXPECT_NEAR(e.r.deviationPercent, e.dip.depth * 100, 1e-9);
            // Reading an empty optional would be undefined, so a missing recovery has to end the
            // test here.
            ASSERT_TRUE(e.r.recoverySeconds.has_value());
            // Both crossings are noticed only at a reading, each up to one reading late. The
            // lateness partly cancels in the difference, which leaves an error of at most one
            // reading plus the jitter.
            EXPECT_NEAR(*e.r.recoverySeconds, reentryTime(c.atS, e.dip, e.band) - leaveTime(c.atS, e.dip, e.band), slack);
            // An exponential return comes towards rated from one side and never crosses it, so the
            // overshoot is exactly 0.
            EXPECT_EQ(e.r.overshootPercent, 0.0);
            EXPECT_NEAR(e.r.steadyBefore, e.rated, 1e-9);
            // The return never quite reaches rated, so this tolerance is wider than the one for
            // the steady value before the step.
            EXPECT_NEAR(e.r.steadyAfter, e.rated, e.rated * 1e-4);
            EXPECT_TRUE(e.r.leftBand);
            EXPECT_TRUE(e.r.pass);
        }
        EXPECT_TRUE(s.pass);
        EXPECT_TRUE(a.pass);
    }
}

TEST(LoadStepAnalysis, OvershootIsMeasuredPastTheBandsFarEdge) {
    struct Case {
        const char *name;
        double peak;          // fraction of rated the return swings up to
        double overshootPercent;
    };
    // Dip to -15 % over 0.16 s from 3 s, straight back up to `peak` at 3.56 s,
    // then down to rated with a 0.3 s time constant. The G2 band is 2.5 %.
    const Case cases[] = {
        {"PastTheBand", 0.05, 2.5},
        {"InsideTheBand", 0.02, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The waveform refers to c rather than copying it, so it may only be used within this pass
        // of the loop.
        const Waveform v = [&](double t) {
            if (t <= 3.0) return 0.0;
            if (t <= 3.16) return -0.15 * (t - 3.0) / 0.16;
            if (t <= 3.56) return -0.15 + (c.peak + 0.15) * (t - 3.16) / 0.4;
            return c.peak * std::exp(-(t - 3.56) / 0.3);
        };
        const LoadStepAnalysis a = analyze(capture(12.0, v, flat()), classNamed("G2"));
        ASSERT_EQ(a.steps.size(), 1);
        // The peak at 3.56 s falls on the beat (89 * 40 ms), so a reading catches it exactly. 5 %
        // past rated less the 2.5 % band gives 2.5.
        EXPECT_NEAR(a.steps[0].voltage.overshootPercent, c.overshootPercent, 1e-9);
        // In band for good once the swing has come back: on the way up, or after the peak's decay.
        const double upCrossing = 3.16 + 0.4 * (0.15 - 0.025) / (c.peak + 0.15);
        // A peak of 0.05 goes out through the far edge, so the recovery counts from the decay:
        // 3.56 + 0.3 ln 2 = 3.77 s. A peak of 0.02 stays in band, and the crossing on the way up,
        // at 3.45 s, is already final.
        const double reentry = c.peak > 0.025 ? 3.56 + 0.3 * std::log(c.peak / 0.025) : upCrossing;
        ASSERT_TRUE(a.steps[0].voltage.recoverySeconds.has_value());
        EXPECT_NEAR(*a.steps[0].voltage.recoverySeconds, reentry - (3.0 + 0.16 * 0.025 / 0.15), kPeriodS);
    }
}

TEST(LoadStepAnalysis, AStepStillMovingAtTheEndOfTheCaptureHasNoRecoveryAndFails) {
    struct Case {
        const char *name;
        Waveform v;
        double endS;
    };
    // G2: a band of 2.5 % of 230 V.
    const Waveform hunting = [](double t) {
        if (t <= 3.0) return 0.0;
        if (t <= 3.2) return -0.12 * (t - 3.0) / 0.2;
        // The first half swing keeps the full 12 %. From its end at 3.2 + 1/3 s the amplitude is
        // 0.12 * 0.625 = 7.5 % and no longer shrinks. That is three times the band, so the voltage
        // keeps passing through the band without ever staying in it.
        return -0.12 * std::cos(2 * M_PI * 1.5 * (t - 3.2)) * (t < 3.2 + 1 / 3.0 ? 1.0 : 0.625);
    };
    // The slow return would be back in band at 3.2 + 6 ln 6 = 13.95 s, but the capture stops at
    // 6.2 s with the voltage still about 9 % low.
    const Case cases[] = {
        {"HuntingAcrossTheBand", hunting, 10.0},
        {"SlowReturnCutShort", excursion(3.0, -0.15, 0.2, 6.0), 6.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadStepAnalysis a = analyze(capture(c.endS, c.v, flat()), classNamed("G2"));
        ASSERT_EQ(a.steps.size(), 1);
        const LoadStep &s = a.steps[0];
        EXPECT_TRUE(s.voltage.leftBand);
        EXPECT_EQ(s.voltage.recoverySeconds, std::nullopt);
        // Both dips stay within G2's -20 %, so the missing recovery alone is what makes the
        // voltage fail.
        EXPECT_FALSE(s.voltage.pass);
        // The frequency never moved: it passes with no recovery to make.
        EXPECT_FALSE(s.frequency.leftBand);
        // Zero and absent mean different things: 0 is a quantity that never left its band, while
        // an empty value is one that left and did not come back for good.
        EXPECT_EQ(s.frequency.recoverySeconds, 0.0);
        EXPECT_TRUE(s.frequency.pass);
        EXPECT_FALSE(s.pass);
        EXPECT_FALSE(a.pass);
        // The absence must survive into the JSON as null; a 0 there would read as an instant
        // recovery.
        EXPECT_TRUE(loadStepAnalysisJson(a)[QStringLiteral("steps")][0][QStringLiteral("voltage")][QStringLiteral("recoverySeconds")].isNull());
    }
}

TEST(LoadStepAnalysis, NoiseInsideTheBandIsNoStep) {
    struct Case {
        const char *name;
        const char *className;
        double share; // noise amplitude as a share of each band
        bool withDip; // a -12 % dip at 6 s as well
        qsizetype steps;
    };
    const Case cases[] = {
        {"NoiseAlmostToTheG2Edge", "G2", 0.85, false, 0},
        {"NoiseAlmostToTheG3Edge", "G3", 0.85, false, 0},
        {"NoiseAroundARealDip", "G2", 0.5, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PerformanceClass &pc = classNamed(c.className);
        auto noise = [](double amplitude, double phase) {
            return Waveform([=](double t) {
                // The two shares add up to 1, so the noise can never exceed its amplitude. At 0.85
                // of G2's 2.5 % voltage band it stays below 2.125 %.
                return amplitude * (0.6 * std::sin(2 * M_PI * 3.7 * t + phase) + 0.4 * std::sin(2 * M_PI * 11.3 * t + 1 + phase));
            });
        };
        Waveform v = noise(c.share * pc.voltage.tolerancePercent / 100, 0);
        const Waveform f = noise(c.share * pc.frequency.tolerancePercent / 100, 2);
        // The dip is laid over the noise, so the readings before and after it are restless too and
        // must not count as steps of their own.
        if (c.withDip) v = v + excursion(6.0, -0.12, 0.16, 0.4);
        const LoadStepAnalysis a = analyze(capture(14.0, v, f), pc);
        ASSERT_EQ(a.steps.size(), c.steps);
        EXPECT_TRUE(a.pass);
        if (c.withDip) {
            // The noise moves the crossing by up to its own share of the band.
            const double b = pc.voltage.tolerancePercent / 100;
            // Without noise the crossing is at 6.033 s. Noise of half the band shifts it by up to
            // 0.017 s, and waiting for the next reading adds up to 0.04 s.
            EXPECT_NEAR(a.steps[0].startSeconds, 6.0 + 0.16 * b / 0.12, 0.16 * c.share * b / 0.12 + kPeriodS);
        }
    }
}

TEST(LoadStepAnalysis, StepsCloseTogetherAreSplitOnlyOnceTheFirstHasSettled) {
    // What one step must look like, with the times worked out from the waveform rather than taken
    // from the analysis.
    struct Expected {
        LoadStepKind kind;
        double leaveS, reentryS, depthPercent;
    };
    struct Case {
        const char *name;
        Waveform v;
        QList<Expected> steps;
    };
    const double b = 0.025;
    // Two dips 0.8 s apart with one time constant: after the second ramp the sum
    // is one exponential of amplitude 0.10 + 0.15 * exp(-0.8 / 0.5).
    const double merged = 0.10 + 0.15 * std::exp(-0.8 / 0.5);
    // In the first case the dip is back in band at 3.16 + 0.4 ln 6 = 3.88 s, some four seconds
    // before the rise, so there are two steps. In the second the next dip comes at 3.8 s, while
    // the voltage is still outside. The sum then peaks at 0.13, less than the first 15 %, and
    // re-enters at about 4.79 s, all as one step.
    const Case cases[] = {
        {"RejectionFourSecondsAfterAnAcceptance",
         excursion(3.0, -0.15, 0.16, 0.4) + excursion(8.0, 0.12, 0.08, 0.3),
         {{LoadStepKind::acceptance, 3.0 + 0.16 * b / 0.15, 3.16 + 0.4 * std::log(0.15 / b), -15},
          {LoadStepKind::rejection, 8.0 + 0.08 * b / 0.12, 8.08 + 0.3 * std::log(0.12 / b), 12}}},
        {"SecondDipDuringTheRecoveryBelongsToTheFirst",
         excursion(3.0, -0.15, 0.16, 0.5) + excursion(3.8, -0.10, 0.16, 0.5),
         {{LoadStepKind::acceptance, 3.0 + 0.16 * b / 0.15, 3.96 + 0.5 * std::log(merged / b), -15}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadStepAnalysis a = analyze(capture(16.0, c.v, flat()), classNamed("G2"));
        // The steps are matched by position below, so a wrong count has to stop the test first.
        ASSERT_EQ(a.steps.size(), c.steps.size());
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const LoadStep &s = a.steps[i];
            EXPECT_EQ(s.kind, c.steps[i].kind);
            // Without jitter the start is known exactly: it is the reading after the crossing, so
            // a crossing at 3.027 s gives 3.04 s.
            EXPECT_NEAR(s.startSeconds, firstBeatAfter(c.steps[i].leaveS), 1e-9);
            EXPECT_NEAR(s.voltage.deviationPercent, c.steps[i].depthPercent, 0.01);
            ASSERT_TRUE(s.voltage.recoverySeconds.has_value());
            EXPECT_NEAR(*s.voltage.recoverySeconds, c.steps[i].reentryS - c.steps[i].leaveS, kPeriodS);
            // By 8 s the tail of the first dip has all but died away, so the second step also
            // starts from rated.
            EXPECT_NEAR(s.voltage.steadyBefore, kRatedV, 1e-3);
        }
    }
}

TEST(LoadStepAnalysis, AGapIsNeverTakenForARecovery) {
    // G2, a -18 % dip from 3 s over 0.16 s, back with 0.4 s: it leaves the band
    // on the reading at 3.04 s and re-enters it at 3.16 + 0.4 ln 7.2 = 3.95 s.
    const double leaveReading = firstBeatAfter(3.0 + 0.16 * 0.025 / 0.18);
    const double reentry = 3.16 + 0.4 * std::log(0.18 / 0.025);
    // The tolerance `within` is tiny where the recovery must end on a known reading at the far
    // side of the gap, such as 4.6 - 3.04 = 1.56 s. Where the gap must not matter, the end is the
    // usual re-entry and may be off by one reading.
    struct Case {
        const char *name;
        Stretch missing;
        double recoveryS, within;
    };
    const Case cases[] = {
        // Back in band on the first reading after the gap: that reading is the re-entry.
        {"GapDuringTheReturn", {3.4, 4.6}, 4.6 - leaveReading, 1e-9},
        // Readings in band, then unseen within 2 s: the re-entry waits for the readings after the gap.
        {"GapSoonAfterTheReentry", {4.4, 5.2}, 5.2 - leaveReading, 1e-9},
        {"GapLongAfterTheReentry", {7.0, 8.0}, reentry - leaveReading, kPeriodS},
        {"GapInTheSteadyStretchBefore", {1.2, 2.4}, reentry - leaveReading, kPeriodS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadStepAnalysis a = analyze(capture(12.0, excursion(3.0, -0.18, 0.16, 0.4), flat(), {c.missing}), classNamed("G2"));
        ASSERT_EQ(a.steps.size(), 1);
        // None of the gaps covers 3.04 s, so the start must be the same with any of them.
        EXPECT_NEAR(a.steps[0].startSeconds, leaveReading, 1e-9);
        ASSERT_TRUE(a.steps[0].voltage.recoverySeconds.has_value());
        EXPECT_NEAR(*a.steps[0].voltage.recoverySeconds, c.recoveryS, c.within);
    }
}

// A quick link: four readings a millisecond, stamped in whole milliseconds, and
// now and then the system's pause of a few milliseconds after the re-entry.
TEST(LoadStepAnalysis, AShortPauseOnAQuickLinkIsNoGap) {
    const Waveform v = excursion(3.0, -0.18, 0.16, 0.4);
    QList<LoadStepSample> samples;
    // Counts in microseconds to get four readings into a millisecond. Three of them repeat the
    // time stamp of the one before, so the analysis has to cope with equal times.
    for (qint64 us = 0; us <= 8'000'000; us += 250) {
        const qint64 ms = us / 1000;
        // The re-entry at about 3.950 s is followed by such a pause from 3.971 s, soon enough to
        // be mistaken for a gap that puts the recovery off.
        if (ms % 97 > 90) continue; // 6 ms unseen every 97 ms
        const double t = double(ms) / 1000.0;
        samples.append({.timeMs = ms, .voltage = kRatedV * (1 + v(t)), .frequency = kRatedF});
    }
    // Three spacings in four are 0 ms here, so a pause judged only against the usual spacing would
    // look enormous. The recovery may not be delayed by it.
    const LoadStepAnalysis a = analyze(samples, classNamed("G2"));
    ASSERT_EQ(a.steps.size(), 1);
    ASSERT_TRUE(a.steps[0].voltage.recoverySeconds.has_value());
    const double leave = leaveTime(3.0, {-0.18, 0.16, 0.4}, 0.025);
    const double reentry = reentryTime(3.0, {-0.18, 0.16, 0.4}, 0.025);
    // Allows for the 7 ms between the readings on either side of a pause and for the
    // whole-millisecond stamps.
    EXPECT_NEAR(*a.steps[0].voltage.recoverySeconds, reentry - leave, 0.01);
}

TEST(LoadStepAnalysis, RiseFirstIsARejection) {
    struct Case {
        const char *name;
        Dip v, f;
        const char *className;
        bool voltagePass, frequencyPass;
    };
    // A rise of 22 % lies between G3's limit of 20 % and G2's of 25 %, so the same waveform passes
    // one class and fails the other on voltage. The frequency's 8 % is within both.
    const Case cases[] = {
        {"BothRiseWithinG2", {0.22, 0.08, 0.4}, {0.08, 0.16, 0.5}, "G2", true, true},
        {"BothRisePastG3sVoltageLimit", {0.22, 0.08, 0.4}, {0.08, 0.16, 0.5}, "G3", false, true},
        {"OnlyTheFrequencyRises", {0, 0, 1}, {0.05, 0.08, 0.5}, "G2", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = c.v.depth == 0 ? flat() : excursion(3.0, c.v.depth, c.v.rampS, c.v.tauS);
        const LoadStepAnalysis a = analyze(capture(12.0, v, excursion(3.0, c.f.depth, c.f.rampS, c.f.tauS)), classNamed(c.className));
        ASSERT_EQ(a.steps.size(), 1);
        const LoadStep &s = a.steps[0];
        // The kind has to come from the quantity that moved: in the last case the voltage stays
        // flat and the frequency alone makes this a rejection.
        EXPECT_EQ(s.kind, LoadStepKind::rejection);
        EXPECT_NEAR(s.voltage.deviationPercent, c.v.depth * 100, 1e-9);
        EXPECT_NEAR(s.frequency.deviationPercent, c.f.depth * 100, 1e-9);
        EXPECT_EQ(s.voltage.leftBand, c.v.depth != 0);
        if (c.v.depth == 0) {
            EXPECT_EQ(s.voltage.recoverySeconds, 0.0);
        }
        EXPECT_EQ(s.voltage.pass, c.voltagePass);
        EXPECT_EQ(s.frequency.pass, c.frequencyPass);
        // One failing quantity fails the step, and with a single step the whole analysis follows
        // it.
        EXPECT_EQ(s.pass, c.voltagePass && c.frequencyPass);
        EXPECT_EQ(a.pass, s.pass);
    }
}

TEST(LoadStepAnalysis, VerdictsFollowTheOrderedClass) {
    struct Case {
        const char *name;
        Dip v;
        const char *className;
        bool voltagePass;
    };
    // Frequency dips 5 % and is back within 1.2 s: inside every class here.
    const Dip f{-0.05, 0.16, 0.4};
    const Case cases[] = {
        // -18 %: within G2's -20 %, past G3's -15 %.
        {"DipOf18WithinG2", {-0.18, 0.16, 0.4}, "G2", true},
        {"DipOf18PastG3", {-0.18, 0.16, 0.4}, "G3", false},
        // -12 % back with 2 s: 2 ln(12/2.5) = 3.1 s in G2's band (6 s allowed), 2 ln 12 = 5.0 s in G3's (4 s).
        {"SlowReturnWithinG2", {-0.12, 0.16, 2.0}, "G2", true},
        {"SlowReturnPastG3", {-0.12, 0.16, 2.0}, "G3", false},
        // A class of the site's own: -10 % allowed.
        {"DipOf12PastTheSitesClass", {-0.12, 0.2, 0.3}, "Site", false},
        {"DipOf8WithinTheSitesClass", {-0.08, 0.2, 0.3}, "Site", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is long enough for the slowest return to finish: in G3's band it ends at
        // 3.16 + 2 ln 12 = 8.13 s. That case thus fails for taking too long, not for a missing
        // recovery.
        const LoadStepAnalysis a = analyze(capture(24.0, excursion(3.0, c.v.depth, c.v.rampS, c.v.tauS),
                                                   excursion(3.0, f.depth, f.rampS, f.tauS)),
                                           classNamed(c.className));
        ASSERT_EQ(a.steps.size(), 1);
        EXPECT_EQ(a.steps[0].voltage.pass, c.voltagePass);
        EXPECT_TRUE(a.steps[0].frequency.pass);
        // The frequency passes in all these cases, so the overall verdict turns on the voltage
        // alone.
        EXPECT_EQ(a.pass, c.voltagePass);
        EXPECT_EQ(a.performanceClass.name, QLatin1String(c.className));
    }
}

TEST(LoadStepAnalysis, ReadingsOutOfOrderOrUnreadableGiveTheSameSteps) {
    const auto samples = capture(12.0, excursion(3.0, -0.18, 0.16, 0.4), excursion(3.0, -0.05, 0.16, 0.4));
    QList<LoadStepSample> shuffled = samples;
    // The seed keeps the order the same from run to run, though the result may not depend on which
    // order it is.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const LoadStepAnalysis inOrder = analyze(samples, classNamed("G2"));
    ASSERT_EQ(inOrder.steps.size(), 1);
    // Compares the whole analysis exactly. That works because no two readings share a time, so
    // putting them back in order has one outcome.
    EXPECT_EQ(analyze(shuffled, classNamed("G2")), inOrder);

    QList<LoadStepSample> withNaN = samples;
    // Only the voltage is unreadable, yet the reading must be dropped as a whole. Counting it for
    // its valid frequency would already raise the sample rate and break the equality.
    withNaN.insert(10, {.timeMs = samples[10].timeMs - 1, .voltage = qQNaN(), .frequency = 50});
    EXPECT_EQ(analyze(withNaN, classNamed("G2")), inOrder);
}

TEST(LoadStepAnalysis, RefusesRatedValuesThatAreNotAbove0) {
    const auto samples = capture(5.0, flat(), flat());
    // Covers zero, a negative value and NaN, and a fault in either quantity. NaN needs its own
    // case because a comparison such as v <= 0 is false for it.
    for (const auto &[v, f] : {std::pair{0.0, 50.0}, std::pair{230.0, -50.0}, std::pair{qQNaN(), 50.0}}) {
        const auto r = analyzeLoadSteps(samples, v, f, classNamed("G2"));
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error(), QStringLiteral("The rated voltage and frequency must be above 0"));
    }
}

TEST(LoadStepAnalysis, JsonFormRoundsAndGivesAnAbsentRecoveryAsNull) {
    // The values carry more digits than the JSON keeps, to show the rounding: 24.6153 becomes
    // 24.6, -17.99612 becomes -18.0, and 229.84449 becomes 229.844. The start in milliseconds, the
    // steady value before the step and leftBand are not written out.
    const LoadStepAnalysis a{
        .performanceClass = classNamed("G2"),
        .ratedVoltage = 230,
        .ratedFrequency = 50,
        .sampleRateHz = 24.6153,
        .steps = {{.startMs = 104020,
                   .startSeconds = 4.0199999,
                   .kind = LoadStepKind::acceptance,
                   .voltage = {.deviationPercent = -17.99612, .recoverySeconds = 1.45, .overshootPercent = 0.3149,
                               .steadyBefore = 230.1, .steadyAfter = 229.84449, .leftBand = true, .pass = true},
                   .frequency = {.deviationPercent = -4.0, .recoverySeconds = std::nullopt, .overshootPercent = 0,
                                 .steadyBefore = 50, .steadyAfter = 49.5, .leftBand = true, .pass = false},
                   .pass = false}},
        .pass = false,
    };
    const QJsonObject expected = QJsonDocument::fromJson(R"({"class": "G2", "ratedVoltage": 230, "ratedFrequency": 50,
        "sampleRateHz": 24.6, "pass": false, "steps": [{"startSeconds": 4.02, "kind": "acceptance", "pass": false,
        "voltage": {"deviationPercent": -18.0, "recoverySeconds": 1.45, "overshootPercent": 0.31, "steadyValue": 229.844, "pass": true},
        "frequency": {"deviationPercent": -4.0, "recoverySeconds": null, "overshootPercent": 0.0, "steadyValue": 49.5, "pass": false}}]})")
                                     .object();
    // Text that does not parse gives an empty object, so this catches a slip in the expected JSON
    // itself.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(loadStepAnalysisJson(a), expected);
}

TEST(LoadStepAnalysis, CsvFormHasOneRowPerReadingInSecondsFromTheFirst) {
    const QList<LoadStepSample> samples{{.timeMs = 5000, .voltage = 230.25, .frequency = 50},
                                        {.timeMs = 5041, .voltage = 229.5, .frequency = 49.875},
                                        {.timeMs = 7100, .voltage = 188.6, .frequency = 47}};
    // Times count from the first reading, so 5041 ms becomes 0.041. Whole numbers keep one
    // decimal, as in 50.0, and rows are parted by CR LF with none after the last.
    EXPECT_EQ(loadStepSamplesCsv(samples), QStringLiteral("seconds,voltage,frequency\r\n0.000,230.25,50.0\r\n"
                                                          "0.041,229.5,49.875\r\n2.100,188.6,47.0"));
    // Without readings there is no first time to count from, and the header stands alone.
    EXPECT_EQ(loadStepSamplesCsv({}), QStringLiteral("seconds,voltage,frequency"));
}

// Followed live, update by update as the readings come, a capture gives the
// steps the whole capture's analysis gives at each moment, while each update
// reads only from a second before the latest step.
TEST(LiveLoadStepAnalysis, FollowsTheWholeAnalysisReadingOnlySinceTheLatestStep) {
    // The cases are chosen for what makes resuming hard: several steps in a row, a hole from 3.6
    // to 3.9 s that hides the re-entry at 3.83 s, and a second dip at 4 s that still belongs to
    // the first step, whose own return would last until 5.55 s.
    const struct {
        const char *why;
        Waveform v, f;
        QList<Stretch> missing;
        bool jitter;
    } cases[] = {
        {"one dip", excursion(3, -0.12, 0.2, 0.4), excursion(3, -0.03, 0.3, 0.5), {}, false},
        {"a dip, a rise, a dip", excursion(3, -0.12, 0.2, 0.4) + excursion(12, 0.1, 0.1, 0.3) + excursion(21, -0.22, 0.2, 0.6),
         excursion(3, -0.03, 0.3, 0.5) + excursion(12, 0.02, 0.2, 0.4) + excursion(21, -0.05, 0.3, 0.8), {}, true},
        {"a gap in a recovery", excursion(3, -0.12, 0.2, 0.4) + excursion(14, -0.1, 0.2, 0.5), flat(), {{3.6, 3.9}}, false},
        {"a second dip before the first is over", excursion(3, -0.12, 0.2, 1.5) + excursion(4, -0.1, 0.1, 0.4) + excursion(15, 0.08, 0.1, 0.3),
         flat(), {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QList<LoadStepSample> all = capture(30, c.v, c.f, c.missing, c.jitter);
        // One object lives through the whole capture, since what it keeps from earlier updates is
        // the very thing under test.
        LiveLoadStepAnalysis live(kRatedV, kRatedF, classNamed("G2"));
        for (qsizetype n = 12; n <= all.size(); n += 12) { // every half second
            // Each update gets the full list so far, not just the new readings. The list only
            // grows at its end, so positions from earlier updates stay valid.
            const QList<LoadStepSample> sofar = all.first(n);
            const auto followed = live.update(sofar);
            const auto whole = analyzeLoadSteps(sofar, kRatedV, kRatedF, classNamed("G2"));
            // Both results are opened below, which is only allowed once neither is an error.
            ASSERT_TRUE(followed.is_ok() && whole.is_ok());
            const QList<LoadStep> &a = followed.value().steps, &b = whole.value().steps;
            // Checked after each update, so a step that shows up too early or too late is caught,
            // not just a wrong final count.
            ASSERT_EQ(a.size(), b.size()) << "after " << n << " readings";
            for (qsizetype i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].startMs, b[i].startMs);
                EXPECT_DOUBLE_EQ(a[i].startSeconds, b[i].startSeconds);
                EXPECT_EQ(a[i].kind, b[i].kind);
                EXPECT_EQ(a[i].voltage.deviationPercent, b[i].voltage.deviationPercent);
                EXPECT_EQ(a[i].voltage.recoverySeconds.has_value(), b[i].voltage.recoverySeconds.has_value());
                // While a step is still settling neither side has a recovery. The line above has
                // already compared that, so the values are looked at only when both exist.
                if (a[i].voltage.recoverySeconds && b[i].voltage.recoverySeconds)
                    EXPECT_NEAR(*a[i].voltage.recoverySeconds, *b[i].voltage.recoverySeconds, 1e-9);
                EXPECT_EQ(a[i].pass, b[i].pass);
            }
            EXPECT_EQ(followed.value().pass, whole.value().pass);
            // Nothing before a second ahead of the latest step is read again.
            const qint64 latest = b.isEmpty() ? sofar.last().timeMs : b.last().startMs;
            // The reading at from() itself may lie just before the window, so the one after it is
            // checked, with 1 ms to spare.
            EXPECT_GE(sofar[live.from() + 1].timeMs, latest - kSteadyWindowMs - 1) << "after " << n << " readings";
        }
    }
}

} // namespace
