// The load-step test's engine: how voltage and frequency answer a load switched
// on or off, measured from captured samples and judged against a performance
// class. Pure functions over values; any thread.
//
// The rules where the readings leave room:
// - Steady value: the mean of the last kSteadyWindowMs of readings that stayed in
//   band. The capture must begin steady: its first kSteadyWindowMs gives the
//   first steady value and no step is looked for inside it.
// - A step starts at the first reading of voltage or frequency outside the
//   tolerance band (class percent of the rated value) around the steady value
//   before it. Its kind is the direction of that departure (below: acceptance);
//   when both leave at the same reading, the one further out in its own band
//   decides.
// - A step is over when both quantities hold still for kSettleWindowMs inside
//   the step: no gap, every reading within the band around the window's mean,
//   and the means of the window's two halves less than a quarter band apart (so
//   a slow return still on its way does not pass for a steady value). Only then
//   can the next step start: a second disturbance during the recovery belongs
//   to the first step. A capture must therefore run on until the values hold
//   still; a return slower than that test can see passes for steady.
// - Steady value after a step: the mean of the last kSteadyWindowMs before the
//   next step (or the end of the capture).
// - Recovery: from the first reading outside the band around the steady value
//   before, to the reading from which every reading up to the next step stays in
//   the band around the steady value after. Times are those of real readings,
//   never interpolated. A gap (more than kGapFactor times the median interval
//   between readings, and more than kMinGapMs) within kSettleWindowMs after the re-entry moves the
//   re-entry to the first reading after the gap: nothing unseen counts as in band.
// - A quantity still not holding still at the end of the capture has no
//   recovery and fails. A quantity that never left its band passes, recovery 0.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "functional_programming_utils/result.h"

namespace orvato {

inline constexpr qint64 kSteadyWindowMs = 1000;
inline constexpr qint64 kSettleWindowMs = 2000;
inline constexpr double kGapFactor = 4;
// Never less than this is a gap: on a quick link the readings come a fraction of
// a millisecond apart, their stamps whole milliseconds, and the system's pause
// of a few milliseconds hides nothing of a generator's answer.
inline constexpr qint64 kMinGapMs = 50;
// The gap of readings these intervals (ms) apart, as above: the analysis's and
// its chart's. Infinite without an interval.
double loadStepGapMs(std::vector<qint64> intervals);

// One reading of the board during a load-step test.
struct LoadStepSample {
    qint64 timeMs = 0; // monotonic time the answer came
    double voltage = 0;
    double frequency = 0;
    bool operator==(const LoadStepSample &) const = default;
};

// What a performance class allows one quantity, in percent of the rated value.
struct QuantityLimits {
    double tolerancePercent = 0;           // half-width of the steady-state band
    double acceptanceDeviationPercent = 0; // deepest dip on load switched on (negative)
    double rejectionDeviationPercent = 0;  // highest rise on load switched off (positive)
    double recoverySeconds = 0;            // longest time outside the band
    bool operator==(const QuantityLimits &) const = default;
};

struct PerformanceClass {
    QString name;
    QuantityLimits voltage;
    QuantityLimits frequency;
    bool operator==(const PerformanceClass &) const = default;
};

// The first limit that cannot be a class's, as its key ("tolerancePercent") and why.
struct LimitProblem {
    QString key;
    QString why;
};
std::optional<LimitProblem> findLimitProblem(const QuantityLimits &limits);

// A class the customer ordered with limits of its own; an error naming the limit
// at fault ("voltage.recoverySeconds") when one cannot be a class's.
Result<PerformanceClass> customPerformanceClass(const QString &name, const QuantityLimits &voltage,
                                                const QuantityLimits &frequency);

enum class LoadStepKind { acceptance, rejection };
QString loadStepKindName(LoadStepKind kind); // "acceptance", "rejection"

// How one quantity answered one step.
struct QuantityResponse {
    double deviationPercent = 0;           // largest departure from rated, signed
    std::optional<double> recoverySeconds; // absent: not back in band for good within the capture
    double overshootPercent = 0;           // past the band's far edge on the way back
    double steadyBefore = 0;
    double steadyAfter = 0;
    bool leftBand = false;
    bool pass = false;
    bool operator==(const QuantityResponse &) const = default;
};

struct LoadStep {
    qint64 startMs = 0;      // the first reading outside the band
    double startSeconds = 0; // from the capture's first reading
    LoadStepKind kind = LoadStepKind::acceptance;
    QuantityResponse voltage;
    QuantityResponse frequency;
    bool pass = false;
    bool operator==(const LoadStep &) const = default;
};

struct LoadStepAnalysis {
    PerformanceClass performanceClass;
    double ratedVoltage = 0;
    double ratedFrequency = 0;
    double sampleRateHz = 0; // (readings - 1) over the capture's length
    QList<LoadStep> steps;
    bool pass = true; // every step passes
    bool operator==(const LoadStepAnalysis &) const = default;
};

// The steps of a capture. Readings need not be sorted; readings with a value
// that is not finite are left out (the stretch they leave is a gap). An error
// for a rated value that is not above 0 or a class with impossible limits.
Result<LoadStepAnalysis> analyzeLoadSteps(const QList<LoadStepSample> &samples, double ratedVoltage,
                                          double ratedFrequency, const PerformanceClass &performanceClass);

// The steps of a capture while it grows, for the window to follow them live:
// each update analyses only the readings from a second before the latest step
// found (or, before any, the last second), so its cost follows the time since
// that step, not the capture's length. A step is kept as found once a later one
// has started: its figures no longer change. The stretch analysed is taken as
// a capture of its own (its own gap length), so the figures may differ a little
// from the whole capture's analysis, which the end of the capture gives.
class LiveLoadStepAnalysis {
public:
    LiveLoadStepAnalysis(double ratedVoltage, double ratedFrequency, PerformanceClass performanceClass)
        : _ratedVoltage(ratedVoltage), _ratedFrequency(ratedFrequency), _class(std::move(performanceClass)) {}
    // samples: the capture so far, in time order, those of the last update a prefix of them.
    Result<LoadStepAnalysis> update(const QList<LoadStepSample> &samples);
    // Where the next update starts reading (for the benchmark and the tests).
    qsizetype from() const { return _from; }

private:
    double _ratedVoltage, _ratedFrequency;
    PerformanceClass _class;
    qsizetype _from = 0;
    QList<LoadStep> _kept;
};

// The analysis as `orvato-cli step-test --json` prints it: percents to two
// decimals, seconds to three, the sample rate to one; an absent recovery is null.
QJsonObject loadStepAnalysisJson(const LoadStepAnalysis &analysis);

// The verdict in words a customer understands, one line: every step within the
// class; or the first step that was not, and why (the deviation beyond its
// limit, a recovery longer than allowed, or none within the test); or that no
// step was found. The window, the command line and the report say the same.
QString loadStepVerdictText(const LoadStepAnalysis &analysis);
// A step's figures as the window, the report and the command line's table
// write them: percents to one decimal, seconds to two, an absent recovery
// "never"; never "-0.0". Units, where a column does not name them, are the caller's.
QString loadStepPercentText(double percent);
QString loadStepSecondsText(std::optional<double> seconds);
// A step's verdict in a word: "pass" or "fail".
QString loadStepVerdictWord(bool pass);
// No step found: nothing was shown, so the test does not pass.
inline bool loadStepTestPassed(const LoadStepAnalysis &analysis) { return analysis.pass && !analysis.steps.isEmpty(); }

// "seconds,voltage,frequency", then one row per reading, seconds from the first
// reading (three decimals), values in their shortest exact text.
QString loadStepSamplesCsv(const QList<LoadStepSample> &samples);

} // namespace orvato
