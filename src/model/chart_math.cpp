/*
 * Turns recorded samples into what a chart draws: a thinned line of points, tick positions and
 * time labels. For a long list, BlockIndex::update must have run on the same list before decimate
 * gets the index, because decimate trusts its runs and gaps up to indexed and reads the samples
 * themselves only beyond that. decimate finds the visible range by binary search, cuts it at gaps
 * and at column edges, and sends a few points per piece to the output in time order. valueAxis
 * pads its range before niceTicks picks the ticks.
 */
#include "model/chart_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvato {

// Each part is taken from the total separately: 3725 gives hour 1, minute 62 % 60 = 2 and second
// 5, so "01:02:05".
QString formatSeconds(double seconds) {
    if (!std::isfinite(seconds)) return QStringLiteral("0");
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString hours;
    if (seconds >= 3600) hours = two(qint64(std::floor(seconds / 3600))) + QLatin1Char(':');
    qint64 minutes = qint64(std::floor(seconds / 60)) % 60;
    // C++ remainders keep the sign of the dividend, so negative times are wrapped up into 0 to 59:
    // -30 gives minute -1, then 59, and second 30, hence "59:30".
    if (minutes < 0) minutes += 60;
    double secs = std::fmod(seconds, 60.0);
    if (secs < 0) secs += 60;
    return hours + two(minutes) + QLatin1Char(':') + two(qint64(std::floor(secs + 0.5)));
}

void BlockIndex::update(const QList<Sample> &samples) {
    // Only the first sample and the last indexed one are compared, so a list must grow by
    // appending alone; a change between those two goes unnoticed. Sample equality counts two NaN
    // values as equal, so a NaN at either end forces no rebuild.
    const bool same = indexed > 0 && samples.size() >= indexed && samples.first() == first && samples[indexed - 1] == lastIndexed;
    if (!same) {
        lows.clear();
        highs.clear();
        gaps.clear();
        indexed = 0;
    }
    const qsizetype before = indexed;
    // Only complete runs are summed up. With 20 samples indexed stops at 16, and the last four
    // wait until the list reaches 24.
    while (indexed + kBlock <= samples.size()) {
        // A NaN fails both comparisons and so leaves the extremes alone; a run of nothing but NaN
        // keeps +infinity and -infinity, which can never win against a real value.
        double lo = INFINITY, hi = -INFINITY;
        for (qsizetype i = indexed; i < indexed + kBlock; ++i) {
            const double v = samples[i].value;
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        lows.push_back(lo);
        highs.push_back(hi);
        indexed += kBlock;
    }
    // Starting at the old end also tests the pair that straddles the old and new runs; index 0 is
    // left out because it has no sample before it.
    for (qsizetype i = std::max<qsizetype>(before, 1); i < indexed; ++i)
        if (isSampleGap(samples[i - 1], samples[i])) gaps.push_back(i);
    if (indexed > 0) {
        first = samples.first();
        lastIndexed = samples[indexed - 1];
    }
}

QList<QPointF> decimate(const QList<Sample> &samples, qint64 sessionStartMs, double x0, double x1, int columns, const BlockIndex *index) {
    QList<QPointF> out;
    // Written as !(x1 > x0) so that a NaN bound is turned away along with an empty or reversed
    // range.
    if (samples.isEmpty() || columns <= 0 || !(x1 > x0)) return out;
    auto xOf = [&](const Sample &s) { return double(chartX(sessionStartMs, s.time)); };
    // Readings come after the start, so x grows with the index; search, not scan.
    const Sample *const begin = samples.constData();
    const Sample *const stop = begin + samples.size();
    const Sample *first = std::lower_bound(begin, stop, x0, [&](const Sample &s, double x) { return xOf(s) < x; });
    const Sample *last = std::upper_bound(first, stop, x1, [&](double x, const Sample &s) { return x < xOf(s); });
    // first and last now bound the samples inside the range; the flags tell whether a neighbour
    // exists on either side, and so whether first[-1] and *last may be read.
    const bool before = first != begin, after = last != stop;
    // The gaps that touch what is drawn, neighbours included: each i with a gap
    // between samples i - 1 and i. The index knows those of its part; the rest are looked for.
    const qsizetype lowCut = std::max<qsizetype>(first - begin, 1), highCut = std::min<qsizetype>(last - begin, samples.size() - 1);
    // Filled in ascending order, which lets the cut iterator walk forward once, in step with the
    // slices.
    std::vector<qsizetype> cuts;
    qsizetype scanFrom = lowCut;
    if (index) {
        for (auto g = std::lower_bound(index->gaps.begin(), index->gaps.end(), lowCut); g != index->gaps.end() && *g <= highCut; ++g) cuts.push_back(*g);
        // The index has no gaps from indexed on, so the direct search starts there; before that it
        // would add the same gaps twice.
        scanFrom = std::max(scanFrom, index->indexed);
    }
    for (qsizetype i = scanFrom; i <= highCut; ++i)
        if (isSampleGap(samples[i - 1], samples[i])) cuts.push_back(i);
    auto cut = cuts.cbegin();
    // A break after the sample before index i, when a gap lies there.
    auto breakBefore = [&](qsizetype i) {
        if (cut != cuts.cend() && *cut == i) {
            out.append(chartBreak());
            ++cut;
        }
    };
    if (before) {
        out.append(QPointF(xOf(first[-1]), first[-1].value));
        breakBefore(first - begin);
    }

    const double scale = columns / (x1 - x0);
    const bool indexed = index && index->indexed > 0;
    const qsizetype block = BlockIndex::kBlock;
    // One slice of samples [a, e) at a time: its first, its extremes in time order, its last.
    const Sample *a = first;
    while (a < last) {
        // With x0 = 0, x1 = 10 and 5 columns, scale is 0.5: a sample at x = 3 falls in column 1,
        // which ends at x = 4. A sample exactly at x1 gets column number 5 and forms a slice of
        // its own.
        const int c = int(std::floor((xOf(*a) - x0) * scale));
        const double end = x0 + double(c + 1) / scale;
        const Sample *e = std::lower_bound(a, last, end, [&](const Sample &s, double x) { return xOf(s) < x; });
        if (cut != cuts.cend() && begin + *cut < e) e = begin + *cut; // the next gap is past a
        // Rounding can put the computed end at or before the sample itself; taking at least one
        // sample keeps the loop moving.
        if (e == a) e = a + 1;
        qsizetype ia = a - begin, ie = e - begin, lo = ia, hi = ia;
        auto scan = [&](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                if (samples[i].value < samples[lo].value) lo = i;
                if (samples[i].value > samples[hi].value) hi = i;
            }
        };
        // More than two runs' worth of samples is certain to span at least one whole run. Shorter
        // slices are cheaper to read directly.
        if (indexed && ie - ia > 2 * block) {
            // b0 rounds up and b1 down, so that only runs wholly inside the slice count. For
            // samples 5 to 29, b0 = 1 and b1 = 3: 5 to 7 are read singly, runs 1 and 2 cover 8 to
            // 23, and 24 to 29 are read singly.
            const qsizetype b0 = (ia + block - 1) / block, b1 = std::min(ie / block, qsizetype(index->lows.size()));
            scan(ia, std::min(ie, b0 * block));
            // Whole runs by their summaries; only the runs holding a new extreme are read.
            qsizetype lowRun = -1, highRun = -1;
            for (qsizetype b = b0; b < b1; ++b) {
                if (lowRun < 0 || index->lows[size_t(b)] < index->lows[size_t(lowRun)]) lowRun = b;
                if (highRun < 0 || index->highs[size_t(b)] > index->highs[size_t(highRun)]) highRun = b;
            }
            if (lowRun >= 0 && index->lows[size_t(lowRun)] < samples[lo].value) scan(lowRun * block, (lowRun + 1) * block);
            if (highRun >= 0 && index->highs[size_t(highRun)] > samples[hi].value) scan(highRun * block, (highRun + 1) * block);
            // When the slice lies beyond the indexed part, b1 is below b0 and this scan covers the
            // whole slice.
            scan(std::max(ia, b1 * block), ie);
        } else {
            scan(ia, ie);
        }
        const QPointF pa(xOf(samples[ia]), samples[ia].value), pz(xOf(samples[ie - 1]), samples[ie - 1].value);
        out.append(pa);
        if (ie - ia > 1) {
            // Lowest and highest go out in index order, and one that coincides with an end is not
            // repeated: values 3, 9, 1, 4 give four points, but 1, 2, 3, 4 give just the first and
            // the last.
            const qsizetype m1 = std::min(lo, hi), m2 = std::max(lo, hi);
            if (m1 != ia) out.append(QPointF(xOf(samples[m1]), samples[m1].value));
            if (m2 != m1 && m2 != ie - 1) out.append(QPointF(xOf(samples[m2]), samples[m2].value));
            out.append(pz);
        }
        // Also covers the gap between the last visible sample and the neighbour after it, since
        // highCut reaches that far.
        breakBefore(ie);
        a = e;
    }
    if (after) out.append(QPointF(xOf(*last), last->value));
    return out;
}

QList<double> niceTicks(double lo, double hi, int target) {
    QList<double> out;
    if (!std::isfinite(lo) || !std::isfinite(hi) || target < 1) return out;
    if (hi <= lo) hi = lo + 1;
    const double raw = (hi - lo) / target;
    // The power of ten at or below the raw step. For 0 to 230 with target 5, raw is 46 and
    // magnitude 10, so the first multiple that suffices is 50, giving 0, 50, 100, 150 and 200.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    // The small tolerance keeps a last tick that repeated addition has pushed just above hi, and
    // turns a tick that should be zero but carries rounding residue into exactly 0.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return out;
}

ValueAxis valueAxis(double lo, double hi, int targetTicks) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
    // The minimum of 0.5 gives a flat line some height: 230 to 230 becomes 229.5 to 230.5.
    const double pad = std::max((hi - lo) * 0.05, 0.5);
    ValueAxis axis;
    axis.ticks = niceTicks(lo - pad, hi + pad, targetTicks);
    axis.y0 = axis.ticks.isEmpty() ? lo - pad : std::min(lo - pad, axis.ticks.first());
    axis.y1 = axis.ticks.isEmpty() ? hi + pad : std::max(hi + pad, axis.ticks.last());
    return axis;
}

// Takes the first listed step not below span / target: 3000 s over 6 ticks asks for 500 and gets
// 600. Beyond a day it rounds up to whole days, so 100000 becomes 172800. A target below 1 counts
// as 1.
double timeTickStep(double span, int target) {
    static constexpr double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const double raw = span / std::max(target, 1);
    for (double s : steps)
        if (s >= raw) return s;
    return std::ceil(raw / 86400) * 86400;
}

} // namespace orvato
