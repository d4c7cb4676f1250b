/*
 * Converts between percent and drawing units and applies drags, hit tests and label texts to the
 * two handles. Positions count y upwards while drag deltas and the on-screen rectangle count it
 * downwards, so dragSlope and onScreen do the flip. The drag methods check their limits before
 * they store a coordinate. Start point and steepness are worked out from the handles on each call,
 * so nothing has to be refreshed after a drag.
 */
#include "pages/settings/vf_slope/points_chart_geometry.h"

#include "utils/formatter.h"

#include <algorithm>

namespace orvato {

QPointF fromPercentage(QPointF percent) { return percent * kChartScale / 100; }

// Multiplying first keeps whole percentages exact (270 units is 90, not 90.00000000000001).
QPointF toPercentage(QPointF units) { return units * 100 / kChartScale; }

QString pointText(QPointF p) { return QStringLiteral("Point: (%1, %2)").arg(shortestDoubleText(p.x()), shortestDoubleText(p.y())); }

TouchArea TouchArea::around(QPointF handle) {
    const double half = kHandleTouchSize / 2;
    // An area that would cross the left or bottom edge is shifted, not cut: a handle at (10, 200)
    // gets x from 0 to 60 and y from 170 to 230.
    return {std::max(handle.x() - half, 0.0), std::max(handle.y() - half, 0.0)};
}

bool TouchArea::contains(QPointF at) const {
    return at.x() >= left && at.x() <= left + kHandleTouchSize && at.y() >= bottom && at.y() <= bottom + kHandleTouchSize;
}

QRectF TouchArea::onScreen(double height) const {
    return {left, height - bottom - kHandleTouchSize, kHandleTouchSize, kHandleTouchSize};
}

bool PointsChartState::dragUflo(double dx) {
    const double x = uflo.x() + dx;
    // An x equal to the slope point's is refused too, since steepness() divides by the distance
    // between them. Exactly 300 is still accepted.
    if (x <= slope.x() || x > kChartScale) return false;
    uflo.setX(x);
    return true;
}

PointsChartState::SlopeMove PointsChartState::dragSlope(QPointF delta) {
    SlopeMove moved;
    const double x = slope.x() + delta.x();
    if (uflo.x() > x && x >= kChartEdgeMargin) {
        slope.setX(x);
        moved.x = true;
    }
    const double y = slope.y() - delta.y();
    if (y <= uflo.y() && y > kChartEdgeMargin) {
        slope.setY(y);
        moved.y = true;
    }
    return moved;
}

ChartHandle PointsChartState::handleAt(QPointF at) const {
    if (TouchArea::around(uflo).contains(at)) return ChartHandle::knee;
    if (TouchArea::around(slope).contains(at)) return ChartHandle::slope;
    return ChartHandle::none;
}

QPointF PointsChartState::startPoint() const {
    const double run = uflo.x() - slope.x();
    if (run == 0) return {slope.x(), 0}; // a vertical line meets the bottom under the point
    const double m = (uflo.y() - slope.y()) / run;
    if (m != 0) {
        // With the knee at (270, 270) and the slope point at (170, 120), m is 1.5 and the curve
        // starts at (90, 0). With the slope point at (170, 220), m is 0.5 and bottomX is -270, so
        // the curve starts on the left edge at (0, 135).
        const double bottomX = slope.x() - slope.y() / m;
        if (bottomX > 0) return {bottomX, 0};
    }
    return {0, slope.y() - m * slope.x()};
}

double PointsChartState::steepness() const { return (uflo.y() - slope.y()) / (uflo.x() - slope.x()); }

QString PointsChartState::steepnessLabel() const { return QStringLiteral("  ") + twoDecimalsText(steepness()); }

QString PointsChartState::ufloLabel() const { return twoDecimalsText(toPercentage(uflo).x()) + QLatin1Char('%'); }

} // namespace orvato
