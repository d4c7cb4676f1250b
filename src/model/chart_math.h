// The chart's arithmetic: time-axis labels, decimation to pixel columns and
// axis ticks. Pure functions; any thread.
#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <vector>

#include "model/session.h"

namespace orvato {

// The colours of the session lines, voltage, frequency and excitation, as
// 0xAARRGGBB: the dashboard's chart and the report's draw them alike
// (Theme.qml repeats them for the dashboard's tiles).
inline constexpr std::array<quint32, 3> sessionLineColours{0xFF1EB5D2, 0xFFC2410C, 0xFF6C62CB};

// "mm:ss", or "hh:mm:ss" from one hour on (hours not wrapped); "0" for a value that is not finite.
QString formatSeconds(double seconds);

// x of a sample: whole seconds between the session start and the reading.
inline qint64 chartX(qint64 sessionStartMs, qint64 sampleTimeMs) {
    auto floorDiv = [](qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    const qint64 d = floorDiv(sessionStartMs, 1000) - floorDiv(sampleTimeMs, 1000);
    return d < 0 ? -d : d;
}

// Where the lowest and highest value of each run of a growing list lie, for
// runs of 8, 16, 32, ... samples (each level's runs start at multiples of their
// length), and where the list has gaps (isSampleGap). Any stretch of samples is
// then summed up from a few dozen runs, whatever its length. Extended with the
// new samples at every update; rebuilt when the list is another one.
struct MinMaxIndex {
    static constexpr int kShortestRunShift = 3; // shorter runs are read sample by sample
    // Positions in the list; a run of unreadable values only (NaN) names its first.
    struct Run {
        quint32 lowest = 0, highest = 0;
    };
    // levels[k]: the complete runs of 2^(kShortestRunShift + k) samples, in order.
    std::vector<std::vector<Run>> levels;
    qsizetype indexed = 0; // samples covered by complete shortest runs
    Sample first, lastIndexed;
    // Below indexed: each i with a gap between samples i - 1 and i, in order.
    std::vector<qsizetype> gaps;

    void update(const QList<Sample> &samples);
};

// The first lowest and the first highest of samples [from, to) (from < to), as
// a reading in time order finds them: a later value displaces one only when
// strictly lower (higher), and a stretch that starts with an unreadable value
// (NaN) keeps that one for both. The index, when given, must be of this list;
// samples past what it covers are read one by one.
std::pair<qsizetype, qsizetype> lowestAndHighest(const QList<Sample> &samples, qsizetype from, qsizetype to,
                                                 const MinMaxIndex *index = nullptr);

// The area under whole-pixel steps (column left + i from row tops[i] to row
// bottom, either the higher) as horizontal bands, each as wide as the area at
// its rows: a span per run of pixels, where the steps' polygon costs the
// rasterizer every edge on every row, the more the longer the session.
QList<QRect> stepAreaRects(int left, const std::vector<int> &tops, int bottom);

// Stands between two points of a decimated line where nothing was measured:
// the line breaks there.
inline QPointF chartBreak() { return QPointF(qQNaN(), qQNaN()); }
inline bool isChartBreak(const QPointF &point) { return qIsNaN(point.x()); }

// The samples whose x falls in [x0, x1], reduced to the first, lowest, highest
// and last of each of `columns` equal slices of that range (in time order), plus
// the nearest sample on each side so lines run to the edges. A slice never
// spans a gap in the samples: a chartBreak() stands there instead. Samples are
// in time order. With an index of the list, the cost follows the number of
// columns (times the log of the samples in one), not the number of samples;
// each column stays exact, its ends are never rounded to a run.
QList<QPointF> decimate(const QList<Sample> &samples, qint64 sessionStartMs, double x0, double x1, int columns,
                        const MinMaxIndex *index = nullptr);

// Round tick positions covering [lo, hi] about `target` apart, for a value axis.
QList<double> niceTicks(double lo, double hi, int target);

// The value axis over the values lo to hi drawn: a little room above and
// below them, widened to its round ticks; 0 to 1 when nothing is drawn (lo
// not finite).
struct ValueAxis {
    double y0 = 0;
    double y1 = 1;
    QList<double> ticks;
};
ValueAxis valueAxis(double lo, double hi, int targetTicks);
// Tick step for the time axis in seconds, near `span / target`, on clock-friendly steps.
double timeTickStep(double span, int target);

} // namespace orvato
