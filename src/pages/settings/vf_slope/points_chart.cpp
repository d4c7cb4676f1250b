#include "pages/settings/vf_slope/points_chart.h"

#include <QFont>
#include <QPainter>
#include <QTouchEvent>

namespace orvato {

namespace {

QPen chartPen(QRgb colour, double width) {
    QPen pen{QColor::fromRgba(colour), width};
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

constexpr QRgb kMain = 0xFF3A3A3A;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kHint = 0xFF616161;
constexpr QRgb kGrid = 0xFFBDBDBD;
constexpr double kDiamondReach = 15;

} // namespace

PointsChart::PointsChart(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setAntialiasing(true);
    setOpaquePainting(true);
    setFillColor(Qt::white);
}

void PointsChart::setState(const PointsChartState &next) {
    if (next == _state) return;
    _state = next;
    update();
    emit pointsChanged();
}

void PointsChart::setUflo(QPointF percent) { setState({fromPercentage(percent), _state.slope}); }

void PointsChart::setSlope(QPointF percent) { setState({_state.uflo, fromPercentage(percent)}); }

void PointsChart::setPoints(QPointF uflo, QPointF slope) { setState({fromPercentage(uflo), fromPercentage(slope)}); }

bool PointsChart::press(QPointF pos) {
    _dragging = _state.handleAt({pos.x(), height() - pos.y()});
    _last = pos;
    return _dragging != ChartHandle::none;
}

void PointsChart::move(QPointF pos) {
    const QPointF delta = pos - _last;
    // Every move counts from the previous one, taken or not, so a refused
    // stretch of a drag is lost rather than caught up later.
    _last = pos;
    PointsChartState next = _state;
    if (_dragging == ChartHandle::knee) {
        if (!next.dragUflo(delta.x())) return;
        setState(next);
        const QPointF p = uflo();
        emit ufloDragged(p.x(), p.y());
    } else if (_dragging == ChartHandle::slope) {
        const auto moved = next.dragSlope(delta);
        if (moved.x) {
            // The x part is reported on its own before the y part is applied.
            setState({_state.uflo, {next.slope.x(), _state.slope.y()}});
            const QPointF p = slope();
            emit slopeDragged(p.x(), p.y());
        }
        setState(next);
        const QPointF p = slope();
        emit slopeDragged(p.x(), p.y());
    }
}

void PointsChart::release() { _dragging = ChartHandle::none; }

void PointsChart::mousePressEvent(QMouseEvent *event) {
    if (!press(event->position())) {
        event->ignore();
        return;
    }
    // A surrounding Flickable must not take a handle's drag for a scroll.
    setKeepMouseGrab(true);
    event->accept();
}

void PointsChart::mouseMoveEvent(QMouseEvent *event) {
    if (_dragging == ChartHandle::none) return event->ignore();
    move(event->position());
}

void PointsChart::mouseReleaseEvent(QMouseEvent *) {
    release();
    setKeepMouseGrab(false);
}

void PointsChart::mouseUngrabEvent() {
    release();
    setKeepMouseGrab(false);
}

void PointsChart::touchEvent(QTouchEvent *event) {
    // One finger drags; further fingers are ignored.
    if (event->points().isEmpty()) return event->ignore();
    const QEventPoint &point = event->points().first();
    switch (event->type()) {
    case QEvent::TouchBegin:
        if (!press(point.position())) return event->ignore();
        setKeepTouchGrab(true);
        break;
    case QEvent::TouchUpdate:
        if (_dragging == ChartHandle::none) return event->ignore();
        move(point.position());
        break;
    default:
        release();
        setKeepTouchGrab(false);
        break;
    }
    event->accept();
}

void PointsChart::touchUngrabEvent() {
    release();
    setKeepTouchGrab(false);
}

void PointsChart::paint(QPainter *painter) {
    const double w = width();
    const double h = height();
    auto onScreen = [h](QPointF p) { return QPointF(p.x(), h - p.y()); };
    const QPointF uflo = onScreen(_state.uflo);
    const QPointF slope = onScreen(_state.slope);
    painter->setRenderHint(QPainter::Antialiasing, true);

    // Grid: the bottom and left lines are the axes.
    painter->setPen(chartPen(kGrid, 0.8));
    for (int i = 0; i < 10; ++i) painter->drawLine(QPointF(0, h * i / 10), QPointF(w, h * i / 10));
    for (int i = 1; i <= 10; ++i) painter->drawLine(QPointF(w * i / 10, 0), QPointF(w * i / 10, h));

    painter->setPen(chartPen(kMain, 1.5));
    painter->drawLine(QPointF(0, h), QPointF(w, h));
    painter->drawLine(QPointF(0, h), QPointF(0, 0));
    painter->drawLine(QPointF(0, 0), QPointF(-5, 8));
    painter->drawLine(QPointF(0, 0), QPointF(5, 8));
    painter->drawLine(QPointF(w, h), QPointF(w - 8, h - 5));
    painter->drawLine(QPointF(w, h), QPointF(w - 8, h + 5));

    // The diamond hints that a handle can be dragged; the white box keeps
    // only its corners, clear of the ring and the grid.
    auto diamond = [painter](QPointF c, QSizeF box) {
        painter->setPen(chartPen(kHint, 1.5));
        const QPointF left = c - QPointF(kDiamondReach, 0), right = c + QPointF(kDiamondReach, 0);
        const QPointF top = c - QPointF(0, kDiamondReach), bottom = c + QPointF(0, kDiamondReach);
        painter->drawPolyline(QPolygonF{left, top, right, bottom, left});
        painter->setPen(chartPen(kWhite, 1.5));
        painter->setBrush(QColor::fromRgba(kWhite));
        painter->drawRect(QRectF(c - QPointF(box.width() / 2, box.height() / 2), box));
        painter->setBrush(Qt::NoBrush);
    };
    diamond(slope, {24, 24});
    diamond(uflo, {24, 32});

    // The curve under the rings, so the rings stay whole.
    painter->setPen(chartPen(kMain, 1.5));
    painter->drawPolyline(QPolygonF{onScreen(_state.startPoint()), slope, uflo, QPointF(w, uflo.y())});

    for (const QPointF &c : {slope, uflo}) {
        painter->setPen(Qt::NoPen);
        for (const auto &[radius, colour] : {std::pair{7.0, kMain}, {6.0, kWhite}, {3.0, kMain}}) {
            painter->setBrush(QColor::fromRgba(colour));
            painter->drawEllipse(c, radius, radius);
        }
    }
    painter->setBrush(Qt::NoBrush);

    QFont font = painter->font();
    font.setPixelSize(10);
    painter->setFont(font);
    painter->setPen(chartPen(kMain, 1.5));
    // Each label goes with its handle's touch area: the steepness right of the
    // slope point's box, the knee's position above the knee (kept inside the chart).
    const QRectF slopeArea = TouchArea::around(_state.slope).onScreen(h);
    painter->drawText(QRectF(slope.x() + 12, slopeArea.top(), kHandleTouchSize, slopeArea.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      _state.steepnessLabel());
    QRectF ufloText(uflo.x() - kHandleTouchSize / 2, uflo.y() - kHandleTouchSize / 2, kHandleTouchSize, kHandleTouchSize / 2 - 9);
    if (ufloText.right() > w) ufloText.moveRight(w);
    painter->drawText(ufloText, Qt::AlignHCenter | Qt::AlignBottom, _state.ufloLabel());
    painter->drawText(QRectF(4, 2, w / 2, 14), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("100%"));
    painter->drawText(QRectF(w / 2, h - 16, w / 2 - 10, 14), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("100%"));
}

} // namespace orvato
