#include "model/chart_math.h"

#include <algorithm>
#include <bit>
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

void MinMaxIndex::update(const QList<Sample> &samples) {
    const bool same = indexed > 0 && samples.size() >= indexed && samples.first() == first && samples[indexed - 1] == lastIndexed;
    if (!same) {
        levels.clear();
        gaps.clear();
        indexed = 0;
    }
    // Of two neighbouring runs the earlier wins a tie, and a run of NaN only loses.
    auto lower = [&](quint32 a, quint32 b) {
        const double va = samples[a].value, vb = samples[b].value;
        return std::isnan(vb) || !(vb < va || std::isnan(va)) ? a : b;
    };
    auto higher = [&](quint32 a, quint32 b) {
        const double va = samples[a].value, vb = samples[b].value;
        return std::isnan(vb) || !(vb > va || std::isnan(va)) ? a : b;
    };
    const qsizetype before = indexed;
    constexpr qsizetype shortest = qsizetype(1) << kShortestRunShift;
    while (indexed + shortest <= samples.size()) {
        Run run{quint32(indexed), quint32(indexed)};
        for (qsizetype i = indexed + 1; i < indexed + shortest; ++i) {
            run.lowest = lower(run.lowest, quint32(i));
            run.highest = higher(run.highest, quint32(i));
        }
        indexed += shortest;
        // Each second run completes one of the level above.
        for (size_t level = 0;; ++level) {
            if (levels.size() == level) levels.emplace_back();
            std::vector<Run> &runs = levels[level];
            runs.push_back(run);
            if (runs.size() % 2 != 0) break;
            const Run &left = runs[runs.size() - 2];
            run = Run{lower(left.lowest, run.lowest), higher(left.highest, run.highest)};
        }
    }
    for (qsizetype i = std::max<qsizetype>(before, 1); i < indexed; ++i)
        if (isSampleGap(samples[i - 1], samples[i])) gaps.push_back(i);
    if (indexed > 0) {
        first = samples.first();
        lastIndexed = samples[indexed - 1];
    }
}

std::pair<qsizetype, qsizetype> lowestAndHighest(const QList<Sample> &samples, qsizetype from, qsizetype to, const MinMaxIndex *index) {
    const Sample *const values = samples.constData();
    qsizetype lo = from, hi = from;
    double lowest = values[from].value, highest = lowest;
    // NaN never compares lower or higher: a NaN first stays, later ones are passed over.
    auto take = [&](qsizetype low, qsizetype high) {
        if (values[low].value < lowest) lo = low, lowest = values[low].value;
        if (values[high].value > highest) hi = high, highest = values[high].value;
    };
    constexpr int shift = MinMaxIndex::kShortestRunShift;
    const qsizetype covered = index ? std::min(to, index->indexed) : 0;
    for (qsizetype i = from + 1; i < to;) {
        // The longest run that starts at i and ends by `covered` stands for its samples.
        if (i % (qsizetype(1) << shift) == 0 && i + (qsizetype(1) << shift) <= covered) {
            const quint64 unit = quint64(i) >> shift;
            const int aligned = std::countr_zero(unit);
            const int fits = std::bit_width(quint64(covered - i) >> shift) - 1;
            const int level = std::min({aligned, fits, int(index->levels.size()) - 1});
            const MinMaxIndex::Run &run = index->levels[size_t(level)][size_t(unit >> level)];
            take(run.lowest, run.highest);
            i += qsizetype(1) << (shift + level);
        } else {
            take(i, i);
            ++i;
        }
    }
    return {lo, hi};
}

QList<QPointF> decimate(const QList<Sample> &samples, qint64 sessionStartMs, double x0, double x1, int columns, const MinMaxIndex *index) {
    QList<QPointF> out;
    if (samples.isEmpty() || columns <= 0 || !(x1 > x0)) return out;
    auto xOf = [&](const Sample &s) { return double(chartX(sessionStartMs, s.time)); };
    // Readings come after the start, so x grows with the index; search, not scan.
    const Sample *const begin = samples.constData();
    const Sample *const stop = begin + samples.size();
    const Sample *first = std::lower_bound(begin, stop, x0, [&](const Sample &s, double x) { return xOf(s) < x; });
    const Sample *last = std::upper_bound(first, stop, x1, [&](double x, const Sample &s) { return x < xOf(s); });
    const bool before = first != begin, after = last != stop;
    // The gaps that touch what is drawn, neighbours included: each i with a gap
    // between samples i - 1 and i. The index knows those of its part; the rest are looked for.
    const qsizetype lowCut = std::max<qsizetype>(first - begin, 1), highCut = std::min<qsizetype>(last - begin, samples.size() - 1);
    std::vector<qsizetype> cuts;
    qsizetype scanFrom = lowCut;
    if (index) {
        for (auto g = std::lower_bound(index->gaps.begin(), index->gaps.end(), lowCut); g != index->gaps.end() && *g <= highCut; ++g) cuts.push_back(*g);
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
    // One slice of samples [a, e) at a time: its first, its extremes in time order, its last.
    const Sample *a = first;
    while (a < last) {
        const int c = int(std::floor((xOf(*a) - x0) * scale));
        const double end = x0 + double(c + 1) / scale;
        // The slice ends near a: strides of 1, 2, 4, ... then a search within the last one,
        // so finding it costs the log of the slice's samples, not of the session's.
        const auto beforeEnd = [&](const Sample &s, double x) { return xOf(s) < x; };
        const Sample *from = a;
        qsizetype stride = 1;
        while (stride < last - a && beforeEnd(a[stride], end)) from = a + stride, stride *= 2;
        const Sample *e = std::lower_bound(from, a + std::min(stride, qsizetype(last - a)), end, beforeEnd);
        if (cut != cuts.cend() && begin + *cut < e) e = begin + *cut; // the next gap is past a
        if (e == a) e = a + 1;
        const qsizetype ia = a - begin, ie = e - begin;
        const auto [lo, hi] = lowestAndHighest(samples, ia, ie, index);
        const QPointF pa(xOf(samples[ia]), samples[ia].value), pz(xOf(samples[ie - 1]), samples[ie - 1].value);
        out.append(pa);
        if (ie - ia > 1) {
            const qsizetype m1 = std::min(lo, hi), m2 = std::max(lo, hi);
            if (m1 != ia) out.append(QPointF(xOf(samples[m1]), samples[m1].value));
            if (m2 != m1 && m2 != ie - 1) out.append(QPointF(xOf(samples[m2]), samples[m2].value));
            out.append(pz);
        }
        breakBefore(ie);
        a = e;
    }
    if (after) out.append(QPointF(xOf(*last), last->value));
    return out;
}

QList<QRect> stepAreaRects(int left, const std::vector<int> &tops, int bottom) {
    QList<QRect> out;
    struct Band {
        int start, height;
    };
    // Bands still open, each higher than the one under it.
    std::vector<Band> open;
    const int n = int(tops.size());
    for (int c = 0; c <= n; ++c) {
        const int height = c < n ? std::max(0, bottom - tops[size_t(c)]) : 0;
        if (c < n && tops[size_t(c)] > bottom) out.append(QRect(left + c, bottom, 1, tops[size_t(c)] - bottom));
        int start = c;
        // A lower column closes the bands above it, down to its own height.
        while (!open.empty() && open.back().height > height) {
            const Band band = open.back();
            open.pop_back();
            const int under = std::max(height, open.empty() ? 0 : open.back().height);
            out.append(QRect(left + band.start, bottom - band.height, c - band.start, band.height - under));
            start = band.start;
        }
        if (height > 0 && (open.empty() || open.back().height < height)) open.push_back(Band{start, height});
    }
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
