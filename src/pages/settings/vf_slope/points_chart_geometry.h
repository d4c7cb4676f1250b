// The geometry of the V/F chart, apart from any window: the two handles in
// drawing units, the drag rules that keep the characteristic a plausible V/F
// curve, where the curve starts, the handles' touch areas and the label texts.
// Drawing units: 300 for 100 % on both axes whatever the item's size, x to the
// right, y upwards from the bottom edge. Value type; any thread.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

namespace orvato {

inline constexpr double kChartScale = 300;
// How close the slope point may come to the left and bottom edges.
inline constexpr double kChartEdgeMargin = 15;
inline constexpr double kHandleTouchSize = 60;

QPointF fromPercentage(QPointF percent);
QPointF toPercentage(QPointF units);
// "Point: (x, y)", for the debug log.
QString pointText(QPointF p);

// The square a finger or the mouse grabs a handle by, in drawing units. Kept
// inside the chart at the left and bottom so a handle near an edge stays easy to grab.
struct TouchArea {
    double left = 0;
    double bottom = 0;
    static TouchArea around(QPointF handle);
    bool contains(QPointF at) const;
    // The same square in item coordinates (y downwards) of an item of that height.
    QRectF onScreen(double height) const;
};

enum class ChartHandle { none, knee, slope };

struct PointsChartState {
    QPointF uflo;  // the knee
    QPointF slope; // a point on the sloped part, left of and not above the knee

    // A horizontal drag of the knee by dx: refused (false) when the knee would
    // pass the slope point or leave the chart.
    bool dragUflo(double dx);

    // A drag of the slope point by (dx, dy), dy downwards as on screen. Each
    // direction is taken or refused on its own: x stays left of the knee and
    // kChartEdgeMargin from the left edge, y stays not above the knee and over
    // kChartEdgeMargin from the bottom.
    struct SlopeMove {
        bool x = false;
        bool y = false;
    };
    SlopeMove dragSlope(QPointF delta);

    // Which handle a press at `at` (drawing units) grabs. The knee when both
    // areas hold it: the slope point is always left of the knee, so it keeps
    // the left part of its area to itself and stays reachable.
    ChartHandle handleAt(QPointF at) const;

    // Where the curve starts: the line through both handles meets the bottom
    // edge there, or the left edge when it meets the bottom at or left of the
    // left edge (or never).
    QPointF startPoint() const;

    // Rise over run between the handles.
    double steepness() const;
    // "  0.5": written right of the slope handle's ring.
    QString steepnessLabel() const;
    // "90.0%": the knee's x in percent.
    QString ufloLabel() const;

    bool operator==(const PointsChartState &) const = default;
};

} // namespace orvato
