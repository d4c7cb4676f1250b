/*
 * Turns voltage and frequency readings into a list of load steps, each judged against the limits
 * of a performance class, and renders the result as JSON, CSV or sentences. The analysis filters
 * and sorts the readings, counts gaps, flags where each quantity holds still, cuts the capture
 * into segments and measures each quantity's response within its segment. Those stages share one
 * capture record, which must be filled before the flags are computed, and the flags must exist
 * before the segments are cut. The live variant reruns the same analysis on the tail of a growing
 * capture and joins the result to the steps it has already kept.
 */
#include "model/load_step.h"

#include "utils/csv.h"
#include "utils/formatter.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace orvato {

// Rules are tried in table order and the first broken one is returned. NaN fails every comparison,
// and the finite check also stops infinity, which would pass an "above 0" test.
std::optional<LimitProblem> findLimitProblem(const QuantityLimits &limits) {
    struct Rule {
        QString key;
        double value;
        bool ok;
        QString why;
    };
    const QString positive = QStringLiteral("must be above 0");
    const Rule rules[] = {
        {QStringLiteral("tolerancePercent"), limits.tolerancePercent, limits.tolerancePercent > 0, positive},
        {QStringLiteral("acceptanceDeviationPercent"), limits.acceptanceDeviationPercent,
         limits.acceptanceDeviationPercent < 0, QStringLiteral("must be below 0 (a dip)")},
        {QStringLiteral("rejectionDeviationPercent"), limits.rejectionDeviationPercent,
         limits.rejectionDeviationPercent > 0, positive + QStringLiteral(" (a rise)")},
        {QStringLiteral("recoverySeconds"), limits.recoverySeconds, limits.recoverySeconds > 0, positive},
    };
    for (const Rule &r : rules) {
        if (!std::isfinite(r.value) || !r.ok) return LimitProblem{.key = r.key, .why = r.why};
    }
    return std::nullopt;
}

// Trimming serves only the emptiness test; the name is stored as given. Voltage is checked before
// frequency, so with both at fault only the voltage limit is reported.
Result<PerformanceClass> customPerformanceClass(const QString &name, const QuantityLimits &voltage,
                                                const QuantityLimits &frequency) {
    if (name.trimmed().isEmpty()) return Result<PerformanceClass>::err(QStringLiteral("A performance class needs a name"));
    const std::pair<QString, const QuantityLimits *> parts[] = {{QStringLiteral("voltage"), &voltage},
                                                                {QStringLiteral("frequency"), &frequency}};
    for (const auto &[quantity, limits] : parts) {
        if (const auto problem = findLimitProblem(*limits))
            return Result<PerformanceClass>::err(
                QStringLiteral("Performance class \"%1\": %2.%3 %4").arg(name, quantity, problem->key, problem->why));
    }
    return Result<PerformanceClass>::ok(PerformanceClass{.name = name, .voltage = voltage, .frequency = frequency});
}

QString loadStepKindName(LoadStepKind kind) {
    return kind == LoadStepKind::acceptance ? QStringLiteral("acceptance") : QStringLiteral("rejection");
}

namespace {

constexpr int kQuantities = 2; // voltage, frequency
constexpr qsizetype kMinWindowSamples = 3;

double valueOf(const LoadStepSample &s, int q) { return q == 0 ? s.voltage : s.frequency; }

// What every stage reads. s must be in time order and gapsUpTo as long as s. band is a half-width
// in the quantity's own unit, not percent. limits points into the caller's performance class,
// which must outlive the capture.
struct Capture {
    std::vector<LoadStepSample> s;
    std::vector<qsizetype> gapsUpTo; // gapsUpTo[i]: gaps between readings 0..i
    std::array<double, kQuantities> band{}, rated{};
    std::array<const QuantityLimits *, kQuantities> limits{};

    bool isGap(qsizetype i) const { return i > 0 && gapsUpTo[size_t(i)] != gapsUpTo[size_t(i - 1)]; }
    // Works because gapsUpTo is a running count: equal counts at both ends mean no gap in between,
    // found without a scan.
    bool noGapBetween(qsizetype from, qsizetype to) const { return gapsUpTo[size_t(to)] == gapsUpTo[size_t(from)]; }
    qint64 t(qsizetype i) const { return s[size_t(i)].timeMs; }
    double x(qsizetype i, int q) const { return valueOf(s[size_t(i)], q); }
    qsizetype n() const { return qsizetype(s.size()); }

    // Mean of quantity q over the readings of [from, to) at or after t(to - 1) - windowMs.
    double tailMean(qsizetype from, qsizetype to, int q, qint64 windowMs) const {
        double sum = 0;
        qsizetype count = 0;
        for (qsizetype i = to - 1; i >= from && t(i) >= t(to - 1) - windowMs; --i, ++count) sum += x(i, q);
        // Only an empty range with a window of 0 or more gets here, so to must be at least 1.
        return count ? sum / double(count) : x(to - 1, q);
    }
};

// settled[j]: quantity q holds still over the kSettleWindowMs ending at reading j.
std::vector<bool> settledFlags(const Capture &c, int q) {
    const qsizetype n = c.n();
    // Running sums give any window's mean in constant time: values 10, 12, 11 give 0, 10, 22, 33,
    // and the mean of the last two is (33 - 10) / 2 = 11.5.
    std::vector<double> prefix(size_t(n) + 1, 0.0);
    for (qsizetype i = 0; i < n; ++i) prefix[size_t(i) + 1] = prefix[size_t(i)] + c.x(i, q);
    auto mean = [&](qsizetype a, qsizetype b) { return (prefix[size_t(b)] - prefix[size_t(a)]) / double(b - a); };

    std::vector<bool> settled(size_t(n), false);
    // The fronts are the window's maximum and minimum. A reading that a later one equals or
    // exceeds can never be the maximum again, so it is dropped; each index enters and leaves once,
    // which keeps the pass linear.
    std::deque<qsizetype> highs, lows; // indices of falling maxima and rising minima
    qsizetype w = 0;
    const double h = c.band[size_t(q)];
    for (qsizetype j = 0; j < n; ++j) {
        while (!highs.empty() && c.x(highs.back(), q) <= c.x(j, q)) highs.pop_back();
        while (!lows.empty() && c.x(lows.back(), q) >= c.x(j, q)) lows.pop_back();
        highs.push_back(j);
        lows.push_back(j);
        while (c.t(w) < c.t(j) - kSettleWindowMs) ++w;
        while (highs.front() < w) highs.pop_front();
        while (lows.front() < w) lows.pop_front();
        const qsizetype count = j - w + 1;
        // The reading before the window closes it without a gap, so it covers the whole length.
        if (w == 0 || count < kMinWindowSamples || !c.noGapBetween(w - 1, j)) continue;
        const double m = mean(w, j + 1);
        // With w = 10 and count = 5, mid is 12 and the halves are [10, 12) and [12, 15). The
        // minimum sample count keeps both halves from being empty.
        const qsizetype mid = w + count / 2;
        // If the highest and lowest readings are within h of the mean, so is every reading between
        // them.
        settled[size_t(j)] = c.x(highs.front(), q) - m <= h && m - c.x(lows.front(), q) <= h &&
                             std::fabs(mean(mid, j + 1) - mean(w, mid)) <= h / 4;
    }
    return settled;
}

struct Segment {
    qsizetype start = 0, end = 0; // readings [start, end)
    std::array<double, kQuantities> before{};
    LoadStepKind kind = LoadStepKind::acceptance;
    bool settled = false; // held still before the next step or the end
};

// Measures one quantity over the whole segment, including quiet readings after the recovery up to
// the next step. The quantity need not be the one that started the step, so it may leave its band
// later than seg.start or not at all.
QuantityResponse respond(const Capture &c, const Segment &seg, int q, const std::array<std::vector<bool>, 2> &settled) {
    const double h = c.band[size_t(q)];
    const double rated = c.rated[size_t(q)];
    const QuantityLimits &limits = *c.limits[size_t(q)];
    QuantityResponse r{.steadyBefore = seg.before[size_t(q)],
                       .steadyAfter = c.tailMean(seg.start, seg.end, q, kSteadyWindowMs)};

    // Distance is taken from the rated value, not from the steady value before, and the sign is
    // kept: 380 against a rated 400 gives -5 %.
    qsizetype far = seg.start;
    for (qsizetype i = seg.start; i < seg.end; ++i)
        if (std::fabs(c.x(i, q) - rated) > std::fabs(c.x(far, q) - rated)) far = i;
    r.deviationPercent = (c.x(far, q) - rated) / rated * 100;

    qsizetype left = seg.start;
    while (left < seg.end && std::fabs(c.x(left, q) - r.steadyBefore) <= h) ++left;
    r.leftBand = left < seg.end;
    // A quantity that stayed in its band passes without its deviation being compared with the
    // limit.
    if (!r.leftBand) {
        r.recoverySeconds = 0.0;
        r.pass = true;
        return r;
    }

    // seg.settled needs both quantities still. The second test lets this one count as recovered on
    // its own when the other keeps moving to the end; its window must lie wholly inside the step,
    // or stillness from before the step would count.
    const bool recovered = seg.settled || (settled[size_t(q)][size_t(seg.end - 1)] &&
                                            c.t(seg.end - 1) - kSettleWindowMs >= c.t(seg.start));
    // Searching backwards finds the last re-entry, so a brief pass through the band on the way
    // does not count. If the last reading is itself out of band, back stays at seg.end and there
    // is no recovery.
    qsizetype back = seg.end;
    while (back - 1 >= left && std::fabs(c.x(back - 1, q) - r.steadyAfter) <= h) --back;
    // Each gap that moves back also restarts the stretch searched for further gaps. When the
    // departure reading already lies in the new band, back equals left and the recovery is 0 s:
    // 400 dropping to a steady 395 with a band of 4.
    if (recovered && back < seg.end) {
        // An unseen stretch soon after the re-entry could have been out of band.
        for (qsizetype i = back + 1; i < seg.end && c.t(i - 1) - c.t(back) < kSettleWindowMs; ++i)
            if (c.isGap(i)) back = i;
        r.recoverySeconds = double(c.t(back) - c.t(left)) / 1000.0;
    }

    qsizetype peak = left;
    for (qsizetype i = left; i < seg.end; ++i)
        if (std::fabs(c.x(i, q) - r.steadyAfter) > std::fabs(c.x(peak, q) - r.steadyAfter)) peak = i;
    const double away = c.x(peak, q) >= r.steadyAfter ? 1.0 : -1.0;
    // Only readings after the peak and on the opposite side of steadyAfter count, less the band.
    // With steadyAfter 400, h 4 and a peak of 370, a later 407 gives 7 - 4 = 3, or 0.75 % of a
    // rated 400.
    double past = 0;
    for (qsizetype i = peak + 1; i < seg.end; ++i) past = std::max(past, -away * (c.x(i, q) - r.steadyAfter) - h);
    r.overshootPercent = past / rated * 100;

    const double allowed = seg.kind == LoadStepKind::acceptance ? limits.acceptanceDeviationPercent
                                                                : limits.rejectionDeviationPercent;
    // Values exactly at a limit pass; an absent recovery fails before it is dereferenced.
    r.pass = r.recoverySeconds.has_value() && *r.recoverySeconds <= limits.recoverySeconds &&
             std::fabs(r.deviationPercent) <= std::fabs(allowed);
    return r;
}

// Walks the capture once, comparing each reading with the mean of the steady readings before it.
// Segments come out in time order, and each ends where the next begins.
std::vector<Segment> findSteps(const Capture &c, const std::array<std::vector<bool>, 2> &settled) {
    std::vector<Segment> steps;
    const qsizetype n = c.n();
    std::deque<qsizetype> window; // in-band readings of the last kSteadyWindowMs
    std::array<double, kQuantities> sums{};
    // Keeps sums matched to the window's contents, dropping readings from the front once they are
    // too old. The window is never empty afterwards, since the reading just added stays, so
    // dividing by its size is sound.
    auto add = [&](qsizetype i) {
        window.push_back(i);
        for (int q = 0; q < kQuantities; ++q) sums[size_t(q)] += c.x(i, q);
        while (c.t(window.front()) < c.t(i) - kSteadyWindowMs) {
            for (int q = 0; q < kQuantities; ++q) sums[size_t(q)] -= c.x(window.front(), q);
            window.pop_front();
        }
    };

    qsizetype i = 0;
    while (i < n && c.t(i) <= c.t(0) + kSteadyWindowMs) add(i++);
    while (i < n) {
        std::array<double, kQuantities> ref{}, out{};
        for (int q = 0; q < kQuantities; ++q) {
            ref[size_t(q)] = sums[size_t(q)] / double(window.size());
            out[size_t(q)] = c.x(i, q) - ref[size_t(q)];
        }
        // Departures are compared in units of each band: voltage out by 6 with a band of 4 is 1.5,
        // frequency out by 1 with a band of 0.5 is 2, so frequency decides. A tie goes to voltage.
        const int lead = std::fabs(out[0]) / c.band[0] >= std::fabs(out[1]) / c.band[1] ? 0 : 1;
        if (std::fabs(out[0]) <= c.band[0] && std::fabs(out[1]) <= c.band[1]) {
            add(i++);
            continue;
        }
        // end = n is provisional; it is cut back when a later step is found.
        Segment seg{.start = i, .end = n, .before = ref,
                    .kind = out[size_t(lead)] < 0 ? LoadStepKind::acceptance : LoadStepKind::rejection};
        // Held still over a window wholly inside the step, so one reading just
        // past the band among steady ones does not end it at once.
        qsizetype j = i;
        while (j < n && !(c.t(j) - kSettleWindowMs >= c.t(i) && settled[0][size_t(j)] && settled[1][size_t(j)])) ++j;
        if (j < n) {
            seg.settled = true;
            // The old readings belong to the level before the step and would pull the new
            // reference towards it.
            window.clear();
            sums = {};
            // Refills from j backwards but not past the step's start. Going back in time, add
            // drops nothing, because the front is the newest reading.
            for (qsizetype k = j; k >= i && c.t(k) >= c.t(j) - kSteadyWindowMs; --k) add(k);
            // add expects the oldest reading at the front, and the refill left them newest first.
            std::sort(window.begin(), window.end());
        }
        if (!steps.empty()) steps.back().end = seg.start;
        steps.push_back(seg);
        // Without a settled reading j is n, which ends the walk: no further step can be found.
        i = j + 1;
    }
    return steps;
}

double rounded(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(x * scale) / scale;
}

// steadyValue is the level after the step; the level before and leftBand are not written.
QJsonObject responseJson(const QuantityResponse &r) {
    return QJsonObject{
        {QStringLiteral("deviationPercent"), rounded(r.deviationPercent, 2)},
        {QStringLiteral("recoverySeconds"), r.recoverySeconds ? QJsonValue(rounded(*r.recoverySeconds, 3)) : QJsonValue()},
        {QStringLiteral("overshootPercent"), rounded(r.overshootPercent, 2)},
        {QStringLiteral("steadyValue"), rounded(r.steadyAfter, 3)},
        {QStringLiteral("pass"), r.pass},
    };
}

} // namespace

// Takes a copy because nth_element reorders it. An even count uses the upper middle value: 10, 10,
// 20, 200 gives 20 and so a gap of 80 ms, while intervals of 10 ms give 40, raised to the 50 ms
// floor.
double loadStepGapMs(std::vector<qint64> intervals) {
    if (intervals.empty()) return INFINITY;
    std::nth_element(intervals.begin(), intervals.begin() + qsizetype(intervals.size() / 2), intervals.end());
    return std::max(double(kMinGapMs), kGapFactor * double(intervals[intervals.size() / 2]));
}

Result<LoadStepAnalysis> analyzeLoadSteps(const QList<LoadStepSample> &samples, double ratedVoltage,
                                          double ratedFrequency, const PerformanceClass &performanceClass) {
    // Written as !(x > 0) so that NaN is refused too.
    if (!(ratedVoltage > 0) || !(ratedFrequency > 0) || !std::isfinite(ratedVoltage) || !std::isfinite(ratedFrequency))
        return Result<LoadStepAnalysis>::err(QStringLiteral("The rated voltage and frequency must be above 0"));
    // Called for its checks alone; only the error is used.
    auto checked = customPerformanceClass(performanceClass.name, performanceClass.voltage, performanceClass.frequency);
    if (checked.is_err()) return Result<LoadStepAnalysis>::err(checked.error());

    LoadStepAnalysis analysis{.performanceClass = performanceClass, .ratedVoltage = ratedVoltage,
                              .ratedFrequency = ratedFrequency};
    Capture c;
    for (const LoadStepSample &s : samples)
        if (std::isfinite(s.voltage) && std::isfinite(s.frequency)) c.s.push_back(s);
    // Stable, so readings with the same stamp keep the order they arrived in.
    std::stable_sort(c.s.begin(), c.s.end(), [](const auto &a, const auto &b) { return a.timeMs < b.timeMs; });
    if (c.n() < 2) return Result<LoadStepAnalysis>::ok(analysis);
    // The 1 ms minimum avoids dividing by zero when all stamps are equal. 101 readings over 10 s
    // give 10 Hz.
    analysis.sampleRateHz = double(c.n() - 1) * 1000.0 / double(std::max<qint64>(1, c.t(c.n() - 1) - c.t(0)));

    std::vector<qint64> intervals;
    for (qsizetype i = 1; i < c.n(); ++i) intervals.push_back(c.t(i) - c.t(i - 1));
    const double gapMs = loadStepGapMs(std::move(intervals));
    // Intervals of 100, 100, 600, 100 ms make anything over 400 ms a gap, so the counts run 0, 0,
    // 0, 1, 1.
    c.gapsUpTo.assign(c.s.size(), 0);
    for (qsizetype i = 1; i < c.n(); ++i)
        c.gapsUpTo[size_t(i)] = c.gapsUpTo[size_t(i - 1)] + (double(c.t(i) - c.t(i - 1)) > gapMs ? 1 : 0);

    c.rated = {ratedVoltage, ratedFrequency};
    c.limits = {&performanceClass.voltage, &performanceClass.frequency};
    // A tolerance of 1 % at a rated 400 gives a band of 4 either side.
    for (int q = 0; q < kQuantities; ++q) c.band[size_t(q)] = c.limits[size_t(q)]->tolerancePercent / 100 * c.rated[size_t(q)];

    const std::array<std::vector<bool>, 2> settled{settledFlags(c, 0), settledFlags(c, 1)};
    for (const Segment &seg : findSteps(c, settled)) {
        LoadStep step{.startMs = c.t(seg.start), .startSeconds = double(c.t(seg.start) - c.t(0)) / 1000.0,
                      .kind = seg.kind, .voltage = respond(c, seg, 0, settled), .frequency = respond(c, seg, 1, settled)};
        step.pass = step.voltage.pass && step.frequency.pass;
        analysis.pass = analysis.pass && step.pass;
        analysis.steps.append(step);
    }
    return Result<LoadStepAnalysis>::ok(analysis);
}

// _from indexes into samples, so it stays valid only while each call passes the earlier readings
// unchanged at the front. _kept holds finished steps; the latest one is left out because the next
// tail finds it again.
Result<LoadStepAnalysis> LiveLoadStepAnalysis::update(const QList<LoadStepSample> &samples) {
    if (samples.isEmpty()) return analyzeLoadSteps(samples, _ratedVoltage, _ratedFrequency, _class);
    // Leaves at least one reading in the tail.
    _from = std::min(_from, samples.size() - 1);
    const auto tail = analyzeLoadSteps(samples.mid(_from), _ratedVoltage, _ratedFrequency, _class);
    if (tail.is_err()) return tail;
    LoadStepAnalysis a = tail.value();
    const qint64 t0 = samples.first().timeMs;
    // The tail's analysis counted seconds from its own first reading; this counts them from the
    // capture's.
    for (LoadStep &s : a.steps) s.startSeconds = double(s.startMs - t0) / 1000.0;
    // The next update starts a second before the latest step (the steady
    // window the step was found against), or a second before the end when
    // there is none: the earlier readings can change nothing any more.
    const qint64 restart = (a.steps.isEmpty() ? samples.last().timeMs : a.steps.last().startMs) - kSteadyWindowMs;
    const auto firstAfter = std::lower_bound(samples.cbegin() + _from, samples.cend(), restart,
                                             [](const LoadStepSample &s, qint64 t) { return s.timeMs < t; });
    // Stepping one reading back puts the tail's start more than a second before the step.
    // Otherwise the opening steady window, whose end is inclusive, would swallow the step's first
    // reading: for a step at 5000 with readings every 10 ms, the tail starts at 3990 and its
    // window ends at 4990. The maximum keeps _from from moving backwards or below 0.
    const qsizetype next = std::max(_from, qsizetype(firstAfter - samples.cbegin()) - 1);
    // Joined before _kept grows, or the steps added to it would appear twice.
    QList<LoadStep> steps = _kept + a.steps;
    if (!a.steps.isEmpty()) _kept += a.steps.first(a.steps.size() - 1);
    _from = next;
    a.steps = steps;
    // Recomputed because the tail's verdict leaves out the kept steps.
    a.pass = std::all_of(steps.cbegin(), steps.cend(), [](const LoadStep &s) { return s.pass; });
    a.sampleRateHz = samples.size() < 2 || samples.last().timeMs == t0 ? 0 : double(samples.size() - 1) * 1000.0 / double(samples.last().timeMs - t0);
    return Result<LoadStepAnalysis>::ok(a);
}

QJsonObject loadStepAnalysisJson(const LoadStepAnalysis &analysis) {
    QJsonArray steps;
    for (const LoadStep &s : analysis.steps) {
        steps.append(QJsonObject{
            {QStringLiteral("startSeconds"), rounded(s.startSeconds, 3)},
            {QStringLiteral("kind"), loadStepKindName(s.kind)},
            {QStringLiteral("voltage"), responseJson(s.voltage)},
            {QStringLiteral("frequency"), responseJson(s.frequency)},
            {QStringLiteral("pass"), s.pass},
        });
    }
    return QJsonObject{
        {QStringLiteral("class"), analysis.performanceClass.name},
        {QStringLiteral("ratedVoltage"), analysis.ratedVoltage},
        {QStringLiteral("ratedFrequency"), analysis.ratedFrequency},
        {QStringLiteral("sampleRateHz"), rounded(analysis.sampleRateHz, 1)},
        {QStringLiteral("pass"), analysis.pass},
        {QStringLiteral("steps"), steps},
    };
}

QString loadStepSamplesCsv(const QList<LoadStepSample> &samples) {
    QList<QStringList> rows{{QStringLiteral("seconds"), QStringLiteral("voltage"), QStringLiteral("frequency")}};
    // An empty capture yields the heading row alone.
    const qint64 first = samples.isEmpty() ? 0 : samples.first().timeMs;
    for (const LoadStepSample &s : samples)
        rows << QStringList{QString::number(double(s.timeMs - first) / 1000.0, 'f', 3), shortestDoubleText(s.voltage),
                            shortestDoubleText(s.frequency)};
    return CsvWriter{}.convert(rows);
}

// A small negative such as -0.04 rounds to "-0.0", so the sign is removed after formatting.
QString loadStepPercentText(double percent) {
    const QString text = QString::number(percent, 'f', 1);
    return text == QStringLiteral("-0.0") ? QStringLiteral("0.0") : text;
}

QString loadStepSecondsText(std::optional<double> seconds) {
    if (!seconds) return QStringLiteral("never");
    const QString text = QString::number(*seconds, 'f', 2);
    return text == QStringLiteral("-0.00") ? QStringLiteral("0.00") : text;
}

QString loadStepVerdictWord(bool pass) { return pass ? QStringLiteral("pass") : QStringLiteral("fail"); }

namespace {
// Why one quantity of a step fails its class, or empty when it does not.
QString failureOf(const QuantityResponse &r, const QuantityLimits &limits, LoadStepKind kind, const QString &quantity) {
    if (r.pass) return {};
    const double limit = kind == LoadStepKind::acceptance ? limits.acceptanceDeviationPercent : limits.rejectionDeviationPercent;
    const bool beyond = kind == LoadStepKind::acceptance ? r.deviationPercent < limit : r.deviationPercent > limit;
    const QString move = kind == LoadStepKind::acceptance ? QStringLiteral("a dip") : QStringLiteral("a rise");
    if (beyond)
        return QStringLiteral("the %1 outside the class: %2 of %3 % where it allows %4 %")
            .arg(quantity, move, loadStepPercentText(std::abs(r.deviationPercent)), QString::number(std::abs(limit), 'g', 4));
    if (!r.recoverySeconds) return QStringLiteral("the %1 did not settle back within the test").arg(quantity);
    return QStringLiteral("the %1 took %2 s to recover where the class allows %3 s")
        .arg(quantity, loadStepSecondsText(r.recoverySeconds), QString::number(limits.recoverySeconds, 'g', 4));
}
} // namespace

// Stops at the first failing step, numbered from 1; later failures are not mentioned.
QString loadStepVerdictText(const LoadStepAnalysis &analysis) {
    const QString name = analysis.performanceClass.name;
    if (analysis.steps.isEmpty()) return QStringLiteral("No load step was found in the test: the load must be switched while it runs.");
    for (qsizetype i = 0; i < analysis.steps.size(); ++i) {
        const LoadStep &step = analysis.steps[i];
        if (step.pass) continue;
        QStringList why;
        // Voltage comes first; when both quantities fail, both reasons are given, joined by a
        // semicolon.
        for (const QString &w : {failureOf(step.voltage, analysis.performanceClass.voltage, step.kind, QStringLiteral("voltage")),
                                 failureOf(step.frequency, analysis.performanceClass.frequency, step.kind, QStringLiteral("frequency"))})
            if (!w.isEmpty()) why << w;
        return QStringLiteral("Class %1 not met. Step %2 (load %3): %4.")
            .arg(name)
            .arg(i + 1)
            .arg(step.kind == LoadStepKind::acceptance ? QStringLiteral("switched on") : QStringLiteral("switched off"), why.join(QStringLiteral("; ")));
    }
    return QStringLiteral("Class %1 met: every load step kept voltage and frequency within its limits and they recovered in time.").arg(name);
}

} // namespace orvato
