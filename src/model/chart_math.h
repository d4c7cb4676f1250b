// The chart's arithmetic: time-axis labels, decimation to pixel columns and
// axis ticks. Pure functions; any thread.
#pragma once

#include <QList>
#include <QPointF>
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

// Lowest and highest value of each run of kBlock samples of a growing list, so
// a column of thousands of samples is summed up from a few runs, and where the
// list has gaps (isSampleGap). Extended with the new samples at every update;
// rebuilt when the list is another one.
struct BlockIndex {
    static constexpr qsizetype kBlock = 8;
    std::vector<double> lows, highs;
    qsizetype indexed = 0; // samples covered by complete runs
    Sample first, lastIndexed;
    // Below indexed: each i with a gap between samples i - 1 and i, in order.
    std::vector<qsizetype> gaps;

    void update(const QList<Sample> &samples);
};

// Stands between two points of a decimated line where nothing was measured:
// the line breaks there.
inline QPointF chartBreak() { return QPointF(qQNaN(), qQNaN()); }
inline bool isChartBreak(const QPointF &point) { return qIsNaN(point.x()); }

// The samples whose x falls in [x0, x1], reduced to the first, lowest, highest
// and last of each of `columns` equal slices of that range (in time order), plus
// the nearest sample on each side so lines run to the edges. A slice never
// spans a gap in the samples: a chartBreak() stands there instead. Samples are
// in time order. With an index of the list, the cost follows the number of
// columns, not the number of samples.
QList<QPointF> decimate(const QList<Sample> &samples, qint64 sessionStartMs, double x0, double x1, int columns,
                        const BlockIndex *index = nullptr);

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
