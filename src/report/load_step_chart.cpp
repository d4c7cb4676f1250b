#include "report/load_step_chart.h"

#include "model/chart_math.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvato {

namespace {

QColor voltageColour() { return QColor::fromRgba(sessionLineColours[0]); }
QColor frequencyColour() { return QColor::fromRgba(sessionLineColours[1]); }
QColor tinted(const QColor &c, double a) {
    return QColor::fromRgbF(float(c.redF() * a + (1 - a)), float(c.greenF() * a + (1 - a)), float(c.blueF() * a + (1 - a)));
}

double percentOf(double value, double rated) { return rated > 0 ? 100.0 * (value - rated) / rated : 0; }

// A round step for about `wanted` ticks across span.
double niceStep(double span, int wanted) {
    const double raw = span / std::max(1, wanted);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * magnitude) return m * magnitude;
    return 10 * magnitude;
}

} // namespace

std::pair<double, double> loadStepChartSpan(const LoadStepChartView &view) {
    if (!view.samples || view.samples->isEmpty()) return {0, 1};
    const double last = double(view.samples->last().timeMs - view.samples->first().timeMs) / 1000.0;
    if (!view.step) return {0, std::max(last, 1.0)};
    // From a second before the step to the end of its later recovery (the
    // capture's end for one that never came), and half a second after.
    const LoadStep &s = *view.step;
    double end = s.startSeconds + 1;
    for (const QuantityResponse *r : {&s.voltage, &s.frequency})
        if (r->leftBand) end = std::max(end, r->recoverySeconds ? s.startSeconds + *r->recoverySeconds : last);
    return {std::max(0.0, s.startSeconds - 1), std::max(s.startSeconds + 1, std::min(last, end + 0.5))};
}

void drawLoadStepChart(QPainter &p, const QRectF &bounds, const LoadStepChartView &view) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont font(QStringLiteral("Nunito"));
    font.setPixelSize(int(std::lround(view.fontPixels)));
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double u = metrics.height();
    // Room for the value labels at the left, the seconds below, the legend above.
    const QRectF area(bounds.left() + 4.5 * u, bounds.top() + 1.8 * u, std::max(1.0, bounds.width() - 5.5 * u), std::max(1.0, bounds.height() - 3.6 * u));
    p.fillRect(bounds, Qt::white);

    const auto [x0, x1] = loadStepChartSpan(view);
    const bool any = view.samples && !view.samples->isEmpty();
    const qint64 t0 = any ? view.samples->first().timeMs : 0;
    const double vr = view.ratedVoltage, fr = view.ratedFrequency;
    const std::optional<PerformanceClass> &k = view.performanceClass;

    // The value axis: what is shown, the bands and, for a step, its limits.
    double lo = -1, hi = 1;
    if (k) {
        lo = std::min({lo, -k->voltage.tolerancePercent, -k->frequency.tolerancePercent});
        hi = std::max({hi, k->voltage.tolerancePercent, k->frequency.tolerancePercent});
        if (view.step) {
            const bool on = view.step->kind == LoadStepKind::acceptance;
            const double v = on ? k->voltage.acceptanceDeviationPercent : k->voltage.rejectionDeviationPercent;
            const double f = on ? k->frequency.acceptanceDeviationPercent : k->frequency.rejectionDeviationPercent;
            lo = std::min({lo, v, f});
            hi = std::max({hi, v, f});
        }
    }
    if (any)
        for (const LoadStepSample &s : *view.samples) {
            const double t = double(s.timeMs - t0) / 1000.0;
            if (t < x0 || t > x1) continue;
            for (const double v : {percentOf(s.voltage, vr), percentOf(s.frequency, fr)})
                if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
        }
    const double pad = (hi - lo) * 0.08;
    lo -= pad;
    hi += pad;
    const auto mapX = [&](double t) { return area.left() + (t - x0) / std::max(1e-9, x1 - x0) * area.width(); };
    const auto mapY = [&](double v) { return area.bottom() - (v - lo) / std::max(1e-9, hi - lo) * area.height(); };

    // Bands first: the voltage's shaded, the frequency's hatched, so both show in grey.
    if (k) {
        const QRectF vBand(QPointF(area.left(), mapY(k->voltage.tolerancePercent)), QPointF(area.right(), mapY(-k->voltage.tolerancePercent)));
        p.fillRect(vBand, tinted(voltageColour(), 0.22));
        const QRectF fBand(QPointF(area.left(), mapY(k->frequency.tolerancePercent)), QPointF(area.right(), mapY(-k->frequency.tolerancePercent)));
        p.fillRect(fBand, QBrush(tinted(frequencyColour(), 0.45), Qt::BDiagPattern));
    }

    // Grid and labels.
    const QColor label(0x61, 0x61, 0x61);
    p.setPen(QPen(QColor(0, 0, 0, 30), 1));
    const double yStep = niceStep(hi - lo, std::max(2, int(area.height() / (3 * u))));
    for (double y = std::ceil(lo / yStep) * yStep; y <= hi + 1e-9; y += yStep) {
        p.setPen(QPen(QColor(0, 0, 0, 30), 1));
        p.drawLine(QPointF(area.left(), mapY(y)), QPointF(area.right(), mapY(y)));
        p.setPen(label);
        p.drawText(QRectF(bounds.left(), mapY(y) - u / 2, 4.2 * u, u), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(y, 'g', 4) + QStringLiteral(" %"));
    }
    const double xStep = niceStep(x1 - x0, std::max(2, int(area.width() / (6 * u))));
    for (double x = std::ceil(x0 / xStep) * xStep; x <= x1 + 1e-9; x += xStep) {
        p.setPen(QPen(QColor(0, 0, 0, 30), 1));
        p.drawLine(QPointF(mapX(x), area.top()), QPointF(mapX(x), area.bottom()));
        p.setPen(label);
        p.drawText(QRectF(mapX(x) - 3 * u, area.bottom() + 0.2 * u, 6 * u, u), Qt::AlignHCenter | Qt::AlignTop, QString::number(x, 'g', 4) + QStringLiteral(" s"));
    }
    p.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    p.drawLine(area.bottomLeft(), area.topLeft());

    // A step's limits: the deviation the class allows, and when it must be back.
    if (k && view.step) {
        const bool on = view.step->kind == LoadStepKind::acceptance;
        const struct {
            double deviation, recovery;
            QColor colour;
            Qt::PenStyle style;
        } limits[] = {{on ? k->voltage.acceptanceDeviationPercent : k->voltage.rejectionDeviationPercent, k->voltage.recoverySeconds,
                       voltageColour().darker(140), Qt::SolidLine},
                      {on ? k->frequency.acceptanceDeviationPercent : k->frequency.rejectionDeviationPercent, k->frequency.recoverySeconds,
                       frequencyColour().darker(120), Qt::DashLine}};
        for (const auto &l : limits) {
            p.setPen(QPen(l.colour, 1.2, l.style));
            p.drawLine(QPointF(area.left(), mapY(l.deviation)), QPointF(area.right(), mapY(l.deviation)));
            const double at = view.step->startSeconds + l.recovery;
            if (at <= x1) p.drawLine(QPointF(mapX(at), area.top()), QPointF(mapX(at), area.bottom()));
        }
    }

    // The lines, at most two points a pixel column (lowest and highest), clipped to the plot.
    if (any) {
        p.setClipRect(area);
        const int columns = std::max(1, int(area.width()));
        for (int line = 0; line < 2; ++line) {
            QPolygonF points;
            int column = -1;
            double cmin = 0, cmax = 0, tmin = 0, tmax = 0;
            const auto flush = [&] {
                if (column < 0) return;
                const bool minFirst = tmin <= tmax;
                points << QPointF(mapX(minFirst ? tmin : tmax), mapY(minFirst ? cmin : cmax));
                if (cmin != cmax) points << QPointF(mapX(minFirst ? tmax : tmin), mapY(minFirst ? cmax : cmin));
            };
            for (const LoadStepSample &s : *view.samples) {
                const double t = double(s.timeMs - t0) / 1000.0;
                if (t < x0 || t > x1) continue;
                const double v = line == 0 ? percentOf(s.voltage, vr) : percentOf(s.frequency, fr);
                if (!std::isfinite(v)) continue;
                const int c = std::clamp(int((t - x0) / std::max(1e-9, x1 - x0) * columns), 0, columns - 1);
                if (c != column) {
                    flush();
                    column = c;
                    cmin = cmax = v;
                    tmin = tmax = t;
                } else {
                    if (v < cmin) cmin = v, tmin = t;
                    if (v > cmax) cmax = v, tmax = t;
                }
            }
            flush();
            p.setPen(QPen(line == 0 ? voltageColour() : frequencyColour(), std::max(1.5, view.fontPixels / 6), line == 0 ? Qt::SolidLine : Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(points);
        }
        p.setClipping(false);
    }

    // The legend, above the plot: each line as it is drawn.
    double x = area.left();
    const auto entry = [&](const QColor &colour, Qt::PenStyle style, const QString &text) {
        p.setPen(QPen(colour, 2, style));
        p.drawLine(QPointF(x, bounds.top() + 0.9 * u), QPointF(x + 2 * u, bounds.top() + 0.9 * u));
        p.setPen(label);
        p.drawText(QRectF(x + 2.3 * u, bounds.top() + 0.3 * u, metrics.horizontalAdvance(text) + u, u), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += 3.4 * u + metrics.horizontalAdvance(text);
    };
    entry(voltageColour(), Qt::SolidLine, QStringLiteral("Voltage, % of %1 V").arg(vr, 0, 'f', 1));
    entry(frequencyColour(), Qt::DashLine, QStringLiteral("Frequency, % of %1 Hz").arg(fr, 0, 'f', 1));
    if (k && view.step) entry(QColor(0x42, 0x42, 0x42), Qt::SolidLine, QStringLiteral("class %1 limits").arg(k->name));
    p.restore();
}

} // namespace orvato
