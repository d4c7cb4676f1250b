// The V/F characteristic with its two handles: the knee ("UFLO", dragged
// sideways only) and a point on the sloped part (dragged freely within the
// rules of PointsChartState). Points come in and drags go out in percent of
// full scale; the item keeps what the user dragged until new points are pushed.
// Mouse and touch. UI thread.
#pragma once

#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "pages/settings/vf_slope/points_chart_geometry.h"

namespace orvato {

class PointsChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Both in percent; writing one moves its handle without reporting a drag.
    Q_PROPERTY(QPointF uflo READ uflo WRITE setUflo NOTIFY pointsChanged)
    Q_PROPERTY(QPointF slope READ slope WRITE setSlope NOTIFY pointsChanged)
public:
    explicit PointsChart(QQuickItem *parent = nullptr);

    QPointF uflo() const { return toPercentage(_state.uflo); }
    QPointF slope() const { return toPercentage(_state.slope); }
    void setUflo(QPointF percent);
    void setSlope(QPointF percent);
    // Moves both handles at once (percent), as the view model pushes them.
    Q_INVOKABLE void setPoints(QPointF uflo, QPointF slope);

    const PointsChartState &state() const { return _state; }

    void paint(QPainter *painter) override;

signals:
    void pointsChanged();
    // A drag of the knee or the slope point, in percent.
    void ufloDragged(qreal x, qreal y);
    void slopeDragged(qreal x, qreal y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;

private:
    // A press or move at pos in item coordinates; false when no handle is grabbed.
    bool press(QPointF pos);
    void move(QPointF pos);
    void release();
    void setState(const PointsChartState &next);

    PointsChartState _state{fromPercentage({90, 90}), fromPercentage({50, 50})};
    ChartHandle _dragging = ChartHandle::none;
    QPointF _last; // item coordinates of the previous move
};

} // namespace orvato
