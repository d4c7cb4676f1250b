#include "pages/home/chart/chart_plot.h"

#include "model/chart_math.h"
#include "model/session_filter.h"
#include "utils/clock.h"
#include "utils/formatter.h"
#include "boards/board_configuration.h"
#include "utils/service_registry.h"

#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

namespace orvato {

namespace {
// The top margin holds the value axis's caption, above the lines: inside the
// plot it lay on the voltage line, which runs near the top.
constexpr double kLeftMargin = 56, kBottomMargin = 28, kTopMargin = 24, kRightMargin = 16;

// Volt, hertz, excitation: each line's unit from the register map (none
// without one, as in views tested without a board configuration).
QStringList lineUnits() {
    const ServiceRegistry *registry = ServiceRegistry::global();
    if (!registry || !registry->contains<BoardConfiguration>()) return {QString(), QString(), QString()};
    return registry->get<BoardConfiguration>().sessionLineUnits();
}
} // namespace

ChartPlot::ChartPlot(QQuickItem *parent)
    : QQuickPaintedItem(parent), _clock(ServiceRegistry::global()->get<Clock>()), _units(lineUnits()) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    // An opaque picture is painted in a format the painter blends fast.
    setOpaquePainting(true);
    setFillColor(Qt::white);
    resetToPlaceholders();
}

ChartPlot::~ChartPlot() = default;

void ChartPlot::setViewModel(IChartControlsViewModel *model) {
    if (_viewModel == model) return;
    if (_viewModel) disconnect(_viewModel, nullptr, this, nullptr);
    _viewModel = model;
    if (_viewModel) {
        connect(_viewModel, &IChartControlsViewModel::stateChanged, this, &ChartPlot::onState);
        onState(); // the state stream replays its latest value
    }
    emit viewModelChanged();
}

void ChartPlot::resetToPlaceholders() {
    const qint64 now = _clock.nowMs();
    for (QList<Sample> &line : _placeholderLines) line = QList<Sample>{Sample{0, now}};
    _placeholders = true;
}

const QList<Sample> &ChartPlot::line(int i) const {
    if (_placeholders || !_viewModel) return _placeholderLines[size_t(i)];
    const QList<Sample> *list = _viewModel->lineSamples(IChartControlsViewModel::Line(i));
    return list && !list->isEmpty() ? *list : _placeholderLines[size_t(i)];
}

void ChartPlot::onState() {
    if (!_viewModel) return;
    _startMs = _viewModel->sessionTimeMilliseconds();
    if (!_viewModel->hasLines()) {
        // The placeholders show at the next rebuild; no redraw is asked for.
        resetToPlaceholders();
        return;
    }
    // A line without samples yet shows a placeholder point of this moment.
    const qint64 now = _clock.nowMs();
    for (QList<Sample> &line : _placeholderLines) line = QList<Sample>{Sample{0, now}};
    _placeholders = false;
    update();
}

std::pair<double, double> ChartPlot::xRange() const {
    if (_view) return *_view;
    double hi = 1;
    for (int i = 0; i < 3; ++i) {
        // A placeholder point stands at this moment: it sets the range only while
        // the chart has no lines, or a stored session would reach to today.
        const QList<Sample> *samples = _placeholders || !_viewModel ? &line(i) : _viewModel->lineSamples(IChartControlsViewModel::Line(i));
        if (samples && !samples->isEmpty()) hi = std::max(hi, double(chartX(_startMs, samples->last().time)));
    }
    return {0.0, hi};
}

QRectF ChartPlot::plotArea() const {
    return QRectF(kLeftMargin, kTopMargin, std::max(1.0, width() - kLeftMargin - kRightMargin), std::max(1.0, height() - kTopMargin - kBottomMargin));
}

void ChartPlot::paint(QPainter *painter) {
    const QRectF area = plotArea();
    const auto [x0, x1] = xRange();
    const bool active[3] = {!_viewModel || _viewModel->voltActive(), !_viewModel || _viewModel->hertzActive(),
                            !_viewModel || _viewModel->excitationActive()};

    // Decimated lines first: the value axis follows what is visible.
    const int columns = int(area.width());
    std::array<QList<QPointF>, 3> points;
    double lo = INFINITY, hi = -INFINITY;
    _pointCount = 0;
    for (int i = 0; i < 3; ++i) {
        if (!active[i]) continue;
        const QList<Sample> &samples = line(i);
        _indexes[i].update(samples);
        points[i] = decimate(samples, _startMs, x0, x1, columns, &_indexes[i]);
        _pointCount += int(std::count_if(points[i].cbegin(), points[i].cend(), [](const QPointF &p) { return !isChartBreak(p); }));
        for (const QPointF &p : points[i])
            if (std::isfinite(p.y())) lo = std::min(lo, p.y()), hi = std::max(hi, p.y());
    }
    const ValueAxis axis = valueAxis(lo, hi, std::max(2, int(area.height() / 50)));
    const QList<double> &yTicks = axis.ticks;
    const double y0 = axis.y0, y1 = axis.y1;
    auto mapX = [&](double x) { return area.left() + (x - x0) / (x1 - x0) * area.width(); };
    auto mapY = [&](double y) { return area.bottom() - (y - y0) / (y1 - y0) * area.height(); };

    // Grid and axes.
    painter->setRenderHint(QPainter::Antialiasing, false);
    QFont font(QStringLiteral("Nunito"));
    font.setPixelSize(11);
    painter->setFont(font);
    QList<QLineF> gridLines; // drawn over the areas, under the lines
    const QColor label(0x61, 0x61, 0x61);
    for (double y : yTicks) {
        const double py = mapY(y);
        gridLines.append(QLineF(area.left(), py, area.right(), py));
        painter->setPen(label);
        painter->drawText(QRectF(0, py - 8, kLeftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(y, 'g', 6));
    }
    const double step = timeTickStep(x1 - x0, std::max(2, int(area.width() / 110)));
    for (double x = std::ceil(x0 / step) * step; x <= x1 + 1e-9; x += step) {
        const double px = mapX(x);
        gridLines.append(QLineF(px, area.top(), px, area.bottom()));
        painter->setPen(label);
        painter->drawText(QRectF(px - 40, area.bottom() + 4, 80, kBottomMargin - 4), Qt::AlignHCenter | Qt::AlignTop, formatSeconds(x));
    }
    painter->setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1));
    painter->drawLine(area.bottomLeft(), area.bottomRight());
    painter->drawLine(area.bottomLeft(), area.topLeft());

    // Each line with its filled area, clipped to the plot. The areas are
    // opaque tints of the line colours (blending translucent areas costs the
    // software renderer a hundred times more), all of them under all lines.
    painter->save();
    painter->setClipRect(area);
    std::array<QPolygonF, 3> lines;
    for (int i = 0; i < 3; ++i) {
        lines[i].reserve(points[i].size());
        for (const QPointF &p : points[i])
            lines[i].append(isChartBreak(p) ? p : QPointF(mapX(p.x()), std::isfinite(p.y()) ? mapY(p.y()) : area.bottom()));
    }
    for (const bool fill : {true, false}) {
        for (int i = 0; i < 3; ++i) {
            if (lines[i].isEmpty()) continue;
            const QColor colour = QColor::fromRgba(sessionLineColours[size_t(i)]);
            const QColor paint = fill ? tint(colour) : colour;
            if (lines[i].size() > area.width()) drawDense(painter, lines[i], area, paint, fill);
            else drawSparse(painter, lines[i], area, paint, fill);
        }
        if (fill) {
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(QPen(QColor(0, 0, 0, 28), 1));
            painter->drawLines(gridLines);
        }
    }
    painter->restore();

    // One value axis serves three quantities: its caption names the units of
    // the lines shown, each in its line's colour.
    QFont caption = font;
    caption.setBold(true);
    painter->setFont(caption);
    const QFontMetricsF metrics(caption);
    double captionX = area.left() + 6;
    for (int i = 0; i < 3; ++i) {
        if (!active[i] || _units.value(i).isEmpty()) continue;
        const QString unit = _units.value(i);
        const QRectF box(captionX, std::max(0.0, area.top() - metrics.height() - 4), metrics.horizontalAdvance(unit) + 6, metrics.height());
        painter->fillRect(box, Qt::white);
        painter->setPen(QColor::fromRgba(sessionLineColours[size_t(i)]));
        painter->drawText(box, Qt::AlignCenter, unit);
        captionX = box.right() + 4;
    }
    emit redrawn();
}

QColor ChartPlot::tint(const QColor &colour) {
    // The colour at a quarter strength over the white background.
    constexpr double a = 0.24;
    return QColor::fromRgbF(float(colour.redF() * a + (1 - a)), float(colour.greenF() * a + (1 - a)), float(colour.blueF() * a + (1 - a)));
}

namespace {

// The stretch without the points that lie within a quarter pixel of the
// straight line through their neighbours: a steady reading between two pixel
// columns costs the antialiased stroke nothing, and nothing shows.
QPolygonF withoutStraightRuns(QPolygonF::const_iterator from, QPolygonF::const_iterator to) {
    QPolygonF out;
    out.reserve(to - from);
    for (auto p = from; p != to; ++p) {
        if (out.size() >= 2) {
            const QPointF a = out[out.size() - 2], b = out.last(), c = *p;
            const double dx = c.x() - a.x(), dy = c.y() - a.y();
            const double length = std::hypot(dx, dy);
            const double off = length > 0 ? std::abs(dx * (a.y() - b.y()) - dy * (a.x() - b.x())) / length : std::hypot(b.x() - a.x(), b.y() - a.y());
            // b between a and c, next to their line: c replaces it.
            if (off <= 0.25 && b.x() >= a.x() && b.x() <= c.x()) {
                out.last() = c;
                continue;
            }
        }
        out.append(*p);
    }
    return out;
}

} // namespace

void ChartPlot::drawSparse(QPainter *painter, const QPolygonF &line, const QRectF &area, const QColor &paint, bool fill) {
    // The area's edge lies under the line's stroke: only the line needs antialiasing.
    painter->setRenderHint(QPainter::Antialiasing, !fill);
    painter->setPen(fill ? QPen(Qt::NoPen) : QPen(paint, 2));
    painter->setBrush(fill ? QBrush(paint) : QBrush(Qt::NoBrush));
    // Each stretch between two breaks on its own: no line or area across a gap.
    for (auto from = line.cbegin(); from != line.cend();) {
        const auto to = std::find_if(from, line.cend(), isChartBreak);
        if (from != to) {
            QPolygonF stretch = withoutStraightRuns(from, to);
            if (fill) {
                stretch.append(QPointF(stretch.last().x(), area.bottom()));
                stretch.append(QPointF(stretch.first().x(), area.bottom()));
                painter->drawPolygon(stretch);
            } else {
                painter->drawPolyline(stretch);
            }
        }
        from = to == line.cend() ? to : to + 1;
    }
}

void ChartPlot::drawDense(QPainter *painter, const QPolygonF &line, const QRectF &area, const QColor &paint, bool fill) {
    // Several points per pixel column: each column is drawn as spans, the area
    // from its highest point down and the line from its lowest to its highest
    // point joined to the column before. The cost follows the width, not the points.
    const int width = int(std::ceil(area.width())) + 2;
    struct Column {
        double top = INFINITY, bottom = -INFINITY, first = 0, last = 0;
    };
    std::vector<Column> columns(static_cast<size_t>(width));
    // Columns after which the line breaks; a gap within one column is too small to show.
    std::vector<bool> breakAfter(static_cast<size_t>(width), false);
    std::optional<int> lastColumn;
    bool broken = false;
    for (const QPointF &p : line) {
        if (isChartBreak(p)) {
            broken = true;
            continue;
        }
        const int c = std::clamp(int(std::floor(p.x() - area.left())) + 1, 0, width - 1);
        if (broken && lastColumn && *lastColumn != c) breakAfter[size_t(*lastColumn)] = true;
        broken = false;
        lastColumn = c;
        Column &col = columns[size_t(c)];
        if (col.top > col.bottom) col.first = p.y();
        col.top = std::min(col.top, p.y());
        col.bottom = std::max(col.bottom, p.y());
        col.last = p.y();
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(paint);
    // The area as whole-pixel steps, cut into bands a row at a time (stepAreaRects),
    // one stretch between breaks at a time. The line as small rectangles, one per column
    // or per level stretch.
    QList<QRect> stroke;
    stroke.reserve(width);
    QList<QRect> bands;
    std::vector<int> tops;
    tops.reserve(size_t(width));
    int stretchLeft = 0;
    const int bottomEdge = int(area.bottom());
    const auto fillSteps = [&] {
        if (tops.empty()) return;
        bands.append(stepAreaRects(stretchLeft, tops, bottomEdge));
        tops.clear();
    };
    std::optional<double> previous;
    for (int c = 0; c < width; ++c) {
        Column col = columns[size_t(c)];
        if (col.top > col.bottom) {
            if (!previous) continue;
            col = Column{*previous, *previous, *previous, *previous}; // a column between two readings
        }
        const int x = int(area.left()) + c - 1;
        if (fill) {
            if (tops.empty()) stretchLeft = x;
            tops.push_back(int(std::lround(col.top)));
        } else {
            const int top = int(std::lround(previous ? std::min(col.top, *previous) : col.top));
            const int bottom = int(std::lround(previous ? std::max(col.bottom, *previous) : col.bottom));
            // A level stretch is one rectangle, a row at a time in one span.
            if (!stroke.isEmpty() && stroke.last().right() == x - 1 && stroke.last().top() == top - 1 && stroke.last().bottom() == bottom)
                stroke.last().setRight(x);
            else
                stroke.append(QRect(x - 1, top - 1, 2, bottom - top + 2));
        }
        previous = col.last;
        if (breakAfter[size_t(c)]) {
            previous.reset();
            fillSteps();
        }
    }
    if (fill) {
        fillSteps();
        painter->drawRects(bands);
    } else {
        painter->drawRects(stroke);
    }
}

void ChartPlot::wheelEvent(QWheelEvent *event) {
    const auto [x0, x1] = xRange();
    const QRectF area = plotArea();
    const double at = x0 + (event->position().x() - area.left()) / area.width() * (x1 - x0);
    const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
    const double n0 = at - (at - x0) * factor, n1 = at + (x1 - at) * factor;
    if (n1 - n0 >= 2) _view = std::pair{n0, n1};
    update();
    event->accept();
}

void ChartPlot::mousePressEvent(QMouseEvent *event) {
    _dragFrom = event->position();
    _dragRange = xRange();
    event->accept();
}

void ChartPlot::mouseMoveEvent(QMouseEvent *event) {
    const double span = _dragRange.second - _dragRange.first;
    const double shift = -(event->position().x() - _dragFrom.x()) / plotArea().width() * span;
    _view = std::pair{_dragRange.first + shift, _dragRange.second + shift};
    update();
}

void ChartPlot::mouseDoubleClickEvent(QMouseEvent *) {
    _view.reset();
    update();
}

ChartControlsModel::ChartControlsModel(QObject *parent)
    : QObject(parent), _units(lineUnits()) {}

void ChartControlsModel::setViewModel(IChartControlsViewModel *model) {
    if (_viewModel == model) return;
    if (_viewModel) disconnect(_viewModel, nullptr, this, nullptr);
    _viewModel = model;
    if (_viewModel) {
        connect(_viewModel, &IChartControlsViewModel::stateChanged, this, &ChartControlsModel::onState);
        onState();
    }
    emit viewModelChanged();
}

void ChartControlsModel::onState() {
    if (!_viewModel) return;
    QStringList next, times;
    for (const auto line : {IChartControlsViewModel::volt, IChartControlsViewModel::hertz, IChartControlsViewModel::excitation}) {
        const QList<Sample> *list = _viewModel->lineSamples(line);
        if (!list || list->isEmpty()) {
            next << QString();
            times << QString();
            continue;
        }
        // A stored session as the live one: its value as read, never rounded up.
        next << measurementNumberText(list->last().value);
        times << readingTimeText(QDateTime::fromMSecsSinceEpoch(list->last().time));
    }
    if (next == _values && times == _readTimes) return;
    _values = next;
    _readTimes = times;
    emit valuesChanged();
}

} // namespace orvato
