/*
 * Calculations behind the chart's drawing: time labels, thinning of samples to a few points per
 * pixel column, and tick spacing for the value and time axes. The functions keep no state between
 * calls.
 */
#include "pages/home/chart/chart_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvato {

QString formatSeconds(double seconds) {
    if (!std::isfinite(seconds)) return QStringLiteral("0");
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString hours;
    if (seconds >= 3600) hours = two(qint64(std::floor(seconds / 3600))) + QLatin1Char(':');
    // For 3725 s this is 62 % 60 = 2, giving 01:02:05. The remainder of a negative number is
    // negative, hence the correction below.
    qint64 minutes = qint64(std::floor(seconds / 60)) % 60;
    if (minutes < 0) minutes += 60;
    double secs = std::fmod(seconds, 60.0);
    if (secs < 0) secs += 60;
    return hours + two(minutes) + QLatin1Char(':') + two(qint64(std::floor(secs + 0.5)));
}

QList<QPointF> decimate(const QList<Sample> &samples, qint64 sessionStartMs, double x0, double x1, int columns) {
    QList<QPointF> out;
    if (samples.isEmpty() || columns <= 0 || !(x1 > x0)) return out;
    auto xOf = [&](const Sample &s) { return double(chartX(sessionStartMs, s.time)); };
    // Readings come after the start, so x grows with the index; search, not scan.
    auto first = std::lower_bound(samples.cbegin(), samples.cend(), x0, [&](const Sample &s, double x) { return xOf(s) < x; });
    auto last = std::upper_bound(first, samples.cend(), x1, [&](double x, const Sample &s) { return x < xOf(s); });
    // One neighbour beyond each edge keeps the line running across the plot. With readings at 10
    // and 20 and a view of 12 to 18, both are kept although neither is inside.
    if (first != samples.cbegin()) --first;
    if (last != samples.cend()) ++last;

    const double scale = columns / (x1 - x0);
    int column = std::numeric_limits<int>::min();
    QPointF a, lo, hi, z;
    qsizetype loIndex = 0, hiIndex = 0, count = 0;
    // Writes out a column as its first, lowest, highest and last points in time order, without
    // repeats: 5, 9, 7, 2, 6 becomes 5, 9, 2, 6.
    auto flush = [&] {
        if (count == 0) return;
        out.append(a);
        if (count > 1) {
            const bool loFirst = loIndex <= hiIndex;
            const QPointF m1 = loFirst ? lo : hi, m2 = loFirst ? hi : lo;
            if (m1 != a) out.append(m1);
            if (m2 != m1 && m2 != z) out.append(m2);
            out.append(z);
        }
    };
    qsizetype i = 0;
    for (auto it = first; it != last; ++it, ++i) {
        const QPointF p(xOf(*it), it->value);
        const int c = int(std::floor((p.x() - x0) * scale));
        if (c != column || count == 0) {
            flush();
            column = c;
            a = lo = hi = z = p;
            loIndex = hiIndex = i;
            count = 1;
            continue;
        }
        // Comparisons with NaN are false, so a NaN that opened the column must be replaced
        // explicitly.
        if (p.y() < lo.y() || std::isnan(lo.y())) lo = p, loIndex = i;
        if (p.y() > hi.y() || std::isnan(hi.y())) hi = p, hiIndex = i;
        z = p;
        ++count;
    }
    flush();
    return out;
}

QList<double> niceTicks(double lo, double hi, int target) {
    QList<double> out;
    if (!std::isfinite(lo) || !std::isfinite(hi) || target < 1) return out;
    // A flat range gets a height of 1, since the logarithm below needs a positive step.
    if (hi <= lo) hi = lo + 1;
    const double raw = (hi - lo) / target;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    // For 0 to 47 with target 5, raw is 9.4 and magnitude 1, so the step is 10.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    // The tolerance keeps a last tick that repeated adding pushed just past hi, and turns a
    // near-zero remainder into 0.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return out;
}

double timeTickStep(double span, int target) {
    static constexpr double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const double raw = span / std::max(target, 1);
    for (double s : steps)
        if (s >= raw) return s;
    // Beyond the table, whole days: a raw step of 100000 s becomes 172800.
    return std::ceil(raw / 86400) * 86400;
}

} // namespace orvato
