/*
 * Draws a load step test as a chart of voltage and frequency in percent from rated over the
 * seconds since the first reading. drawLoadStepChart takes the time window from loadStepChartSpan,
 * lays out the legend to learn what height is left, fits the value axis to what the window holds,
 * and then paints from back to front: grid, bands, lines, limits, legend. A performance class adds
 * the bands, and a chosen step adds that class's limits. Index 0 for voltage and 1 for frequency
 * ties quantities, colours, pens and band centres together. Layout scales with the height of the
 * view's font.
 */
#include "report/load_step_chart.h"

#include "model/chart_math.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace orvato {

namespace {

// Voltage and frequency, in the session lines' order (and so their colours).
struct Quantity {
    QString name;
    // 0 is voltage and 1 is frequency. The same number picks the reading, the response, the
    // colour, the unit and the entry of BandStretch::centre, so it must equal the quantity's place
    // in the array from quantitiesOf.
    size_t style;
    double rated;
    const QuantityLimits *limits; // null without a class
    double value(const LoadStepSample &s) const { return style == 0 ? s.voltage : s.frequency; }
    double response(const LoadStep &step, bool after) const {
        const QuantityResponse &r = style == 0 ? step.voltage : step.frequency;
        return after ? r.steadyAfter : r.steadyBefore;
    }
};

// The limits point into the view's performance class rather than copy it, so the result may be
// used only while that class exists.
std::array<Quantity, 2> quantitiesOf(const LoadStepChartView &v) {
    const auto &k = v.performanceClass;
    return {Quantity{QStringLiteral("Voltage"), 0, v.ratedVoltage, k ? &k->voltage : nullptr},
            Quantity{QStringLiteral("Frequency"), 1, v.ratedFrequency, k ? &k->frequency : nullptr}};
}

// Deviation from rated: 414 V at a rated 400 V gives 3.5. A rated value of zero or less gives 0,
// which avoids the division and puts the line on the rated value.
double percentOf(double value, double rated) { return rated > 0 ? (value / rated - 1) * 100 : 0; }

// Null when there is no analysis or the index is outside its steps; the chart then shows the whole
// recording without limits. The pointer is into the view's analysis.
const LoadStep *stepOf(const LoadStepChartView &v) {
    if (!v.analysis || v.stepIndex < 0 || v.stepIndex >= v.analysis->steps.size()) return nullptr;
    return &v.analysis->steps[v.stepIndex];
}

// A signed percentage on the same scale as percentOf, so it goes straight onto the value axis.
// Every kind other than acceptance takes the rejection limit.
double deviationLimit(const LoadStep &step, const QuantityLimits &limits) {
    return step.kind == LoadStepKind::acceptance ? limits.acceptanceDeviationPercent : limits.rejectionDeviationPercent;
}

// The pens and shades, scaled by the labels' height u. The frequency's line
// and band edges are dashed, the limits dotted or dash-dotted.
QColor colourOf(size_t style) { return QColor::fromRgba(sessionLineColours[style]); }
// Mostly transparent, because the bands are painted over the grid and may overlap each other.
QColor bandShade(size_t style) {
    QColor c = colourOf(style);
    c.setAlphaF(0.16);
    return c;
}
QPen bandEdgePen(size_t style, double w) {
    QPen pen(colourOf(style), w, Qt::SolidLine, Qt::FlatCap);
    if (style == 1) pen.setDashPattern({6, 4});
    return pen;
}
// Dash patterns count in pen widths. Qt's default square cap would lengthen each dot by half a
// width at both ends, turning 1 on and 2 off into 2 on and 1 off; the flat cap keeps the dots
// apart.
QPen deviationLimitPen(const QColor &colour, double w) {
    QPen pen(colour, w, Qt::SolidLine, Qt::FlatCap);
    pen.setDashPattern({1, 2});
    return pen;
}
QPen recoveryLimitPen(const QColor &colour, double w) {
    QPen pen(colour, w, Qt::SolidLine, Qt::FlatCap);
    pen.setDashPattern({8, 3, 1, 3});
    return pen;
}
const QColor kLabel(0x61, 0x61, 0x61);
const QColor kRule(0xE0, 0xE0, 0xE0);

// The readings in time order; a copy only when they are not.
const QList<LoadStepSample> &sortedSamples(const QList<LoadStepSample> &samples, QList<LoadStepSample> &copy) {
    const auto earlier = [](const LoadStepSample &a, const LoadStepSample &b) { return a.timeMs < b.timeMs; };
    // The result refers either to the argument or to copy, so the caller must keep both alive
    // while using it.
    if (std::is_sorted(samples.cbegin(), samples.cend(), earlier)) return samples;
    copy = samples;
    // Stable, so readings with the same time stay in the order they were recorded.
    std::stable_sort(copy.begin(), copy.end(), earlier);
    return copy;
}

// A stretch without readings, as the analysis takes it.
double gapMsOf(const QList<LoadStepSample> &samples) {
    // Needs the readings in time order, or intervals come out negative. Times of 0, 100, 200 and
    // 700 ms give the intervals 100, 100 and 500, from which loadStepGapMs derives the threshold.
    std::vector<qint64> intervals;
    for (qsizetype i = 1; i < samples.size(); ++i) intervals.push_back(samples[i].timeMs - samples[i - 1].timeMs);
    return loadStepGapMs(std::move(intervals));
}

// Where a band lies: around the steady value before the first step, then
// around each step's steady value after it, up to the next step.
struct BandStretch {
    double from, to;
    std::array<double, 2> centre; // percent of rated, by quantity
};
// With steps at 5 s and 12 s and a window from 4 s to 12 s, this gives 4 to 5 around the first
// step's value before it and 5 to 12 around its value after it. The second step's stretch is cut
// to nothing and dropped.
QList<BandStretch> bandStretches(const LoadStepChartView &v, const std::array<Quantity, 2> &q, double x0, double x1) {
    QList<BandStretch> out;
    const auto add = [&](double from, double to, const LoadStep *step, bool after) {
        from = std::max(from, x0), to = std::min(to, x1);
        if (to <= from) return;
        BandStretch b{from, to, {0, 0}};
        // Without a step the centres stay 0, which is the rated value.
        if (step)
            for (size_t k = 0; k < 2; ++k) b.centre[k] = percentOf(q[k].response(*step, after), q[k].rated);
        out << b;
    };
    const QList<LoadStep> steps = v.analysis ? v.analysis->steps : QList<LoadStep>();
    if (steps.isEmpty()) {
        add(x0, x1, nullptr, false); // no steady value measured yet: around the rated value
        return out;
    }
    add(x0, steps.first().startSeconds, &steps.first(), false);
    for (qsizetype i = 0; i < steps.size(); ++i)
        add(steps[i].startSeconds, i + 1 < steps.size() ? steps[i + 1].startSeconds : x1, &steps[i], true);
    return out;
}

} // namespace

// The line number indexes the colour table unchecked. Round caps would add half a pen width to
// both ends of a dash, so a pattern of 4 on and 2 off would look like 5 on and 1 off; the dashed
// frequency line therefore has flat caps.
QPen sessionLinePen(size_t line, double w) {
    QPen pen(colourOf(line), w);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(line == 1 ? Qt::FlatCap : Qt::RoundCap);
    if (line == 1) pen.setDashPattern({4, 2});
    return pen;
}

// For a step at 5 s with recoveries of 1.2 s and 2 s, limits of 3 s and a capture of 30 s, the end
// is 5 + 3 + 0.5 and the window 4 to 8.5 s. A next step at 7 s would cut it to 4 to 7 s.
std::pair<double, double> loadStepChartSpan(const LoadStepChartView &view) {
    double last = 0;
    if (view.samples && !view.samples->isEmpty()) {
        // Searches for the earliest and latest reading, since the view's samples may be unsorted
        // here.
        const auto [lo, hi] = std::minmax_element(view.samples->cbegin(), view.samples->cend(),
                                                  [](const LoadStepSample &a, const LoadStepSample &b) { return a.timeMs < b.timeMs; });
        last = double(hi->timeMs - lo->timeMs) / 1000.0;
    }
    const LoadStep *step = stepOf(view);
    if (!step) return {0, std::max(last, 1.0)};
    // To the later recovery, and at least to the class's recovery limits so
    // their lines show, half a second on; to the capture's end when one never
    // came back; never into the next step.
    double end = step->startSeconds;
    bool recovered = true;
    for (const Quantity &q : quantitiesOf(view)) {
        const QuantityResponse &r = q.style == 0 ? step->voltage : step->frequency;
        if (r.recoverySeconds) end = std::max(end, step->startSeconds + *r.recoverySeconds);
        else recovered = false;
        if (q.limits) end = std::max(end, step->startSeconds + q.limits->recoverySeconds);
    }
    // A quantity without a recovery time discards the end worked out so far and shows the capture
    // up to its last reading, still subject to the two cuts below.
    end = recovered ? end + 0.5 : last;
    if (view.stepIndex + 1 < view.analysis->steps.size()) end = std::min(end, view.analysis->steps[view.stepIndex + 1].startSeconds);
    end = std::min(end, last);
    const double x0 = std::max(0.0, step->startSeconds - 1);
    // At least one second wide, so the time axis has a positive length even when the cuts above
    // leave almost nothing.
    return {x0, std::max(end, x0 + 1)};
}

void drawLoadStepChart(QPainter &p, const QRectF &box, const LoadStepChartView &view) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(box, Qt::white);
    p.setFont(view.font);
    // Measured for the painter's own device, so text sizes fit its resolution, be it a screen or a
    // page.
    const QFontMetricsF metrics(view.font, p.device());
    const double u = metrics.height();
    // A share of the label height, but at least one unit so fine lines do not vanish: at a height
    // of 15, 0.12 gives 1.8 and 0.04 gives 1, not 0.6.
    const auto width = [u](double share) { return std::max(1.0, u * share); };

    // Declared out here because samples may refer to it for the rest of the function. It also
    // serves as the empty list when the view has no samples.
    QList<LoadStepSample> sortedCopy;
    const QList<LoadStepSample> &samples = view.samples ? sortedSamples(*view.samples, sortedCopy) : sortedCopy;
    const qint64 t0 = samples.isEmpty() ? 0 : samples.first().timeMs;
    const auto secondsOf = [t0](const LoadStepSample &s) { return double(s.timeMs - t0) / 1000.0; };
    const auto q = quantitiesOf(view);
    const LoadStep *step = stepOf(view);
    // Both are needed: the step gives the limits their place and kind, and without a class the
    // quantities' limits pointers are null.
    const bool limits = step && view.performanceClass;
    const auto [x0, x1] = loadStepChartSpan(view);

    // The legend, wrapped over as many rows as the width needs.
    struct Entry {
        QString text;
        std::function<void(const QRectF &)> swatch;
    };
    QList<Entry> legend;
    const QString units[] = {QStringLiteral("V"), QStringLiteral("Hz")};
    // The swatches run only at the end of the function and hold references to these elements, so
    // the loop must go over q itself and not over copies.
    for (const Quantity &k : q)
        legend << Entry{QStringLiteral("%1, % of %2 %3").arg(k.name, QString::number(k.rated, 'f', 1), units[k.style]), [&p, &k, &width](const QRectF &r) {
                            p.setPen(sessionLinePen(k.style, width(0.12)));
                            p.drawLine(QLineF(r.left(), r.center().y(), r.right(), r.center().y()));
                        }};
    if (view.performanceClass)
        legend << Entry{QStringLiteral("Tolerance band"), [&p, &width](const QRectF &r) {
                            const QRectF shade = r.adjusted(0, r.height() * 0.2, 0, -r.height() * 0.2);
                            p.fillRect(shade, bandShade(0));
                            p.setPen(bandEdgePen(0, width(0.05)));
                            p.drawLine(QLineF(shade.topLeft(), shade.topRight()));
                            p.drawLine(QLineF(shade.bottomLeft(), shade.bottomRight()));
                        }};
    if (limits) {
        legend << Entry{QStringLiteral("Class %1 deviation limit").arg(view.performanceClass->name), [&p, &width](const QRectF &r) {
                            p.setPen(deviationLimitPen(kLabel, width(0.09)));
                            p.drawLine(QLineF(r.left(), r.center().y(), r.right(), r.center().y()));
                        }};
        legend << Entry{QStringLiteral("Recovery time limit"), [&p, &width](const QRectF &r) {
                            p.setPen(recoveryLimitPen(kLabel, width(0.09)));
                            p.drawLine(QLineF(r.center().x(), r.top(), r.center().x(), r.bottom()));
                        }};
    }
    const double swatch = 2 * u, gap = 0.4 * u, spacing = 1.2 * u;
    QList<QPointF> legendAt;
    double lx = box.left(), ly = box.top();
    for (const Entry &e : legend) {
        const double w = swatch + gap + metrics.horizontalAdvance(e.text);
        // An entry wider than the box still goes at the start of a row, so no row is left empty.
        // In a box 300 wide at a height of 10, an entry of 174 is followed by 12 of spacing; a
        // second one would end at 360 and wraps.
        if (lx > box.left() && lx + w > box.right()) lx = box.left(), ly += 1.2 * u;
        legendAt << QPointF(lx, ly);
        lx += w + spacing;
    }
    const double legendBottom = ly + 1.2 * u;

    // Room for the caption and value labels at the left and the seconds below.
    const double labelWidth = 4 * u;
    // Leaves 4.3 heights at the left for the value labels, half a height at the right and 1.4
    // below for the seconds. The minimum of 1 keeps the area positive in a box too small for its
    // labels.
    const QRectF area(box.left() + labelWidth + 0.3 * u, legendBottom + 1.3 * u, std::max(1.0, box.width() - labelWidth - 0.8 * u),
                      std::max(1.0, box.bottom() - 1.4 * u - legendBottom - 1.3 * u));

    // The value axis: the readings shown, the bands and, for a step, its limits.
    const QList<BandStretch> bands = bandStretches(view, q, x0, x1);
    double lo = INFINITY, hi = -INFINITY;
    // Skips values that are not finite, so one bad reading cannot spoil the range.
    const auto reach = [&](double v) {
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    };
    for (const LoadStepSample &s : samples)
        if (const double t = secondsOf(s); t >= x0 && t <= x1)
            for (const Quantity &k : q) reach(percentOf(k.value(s), k.rated));
    if (view.performanceClass)
        for (const BandStretch &b : bands)
            for (const Quantity &k : q) reach(b.centre[k.style] - k.limits->tolerancePercent), reach(b.centre[k.style] + k.limits->tolerancePercent);
    if (limits)
        for (const Quantity &k : q) reach(deviationLimit(*step, *k.limits));
    // Nothing finite was found in the window, so the infinities are replaced by a range around
    // rated.
    if (!std::isfinite(lo)) lo = -1, hi = 1;
    // One tick for about 2.5 label heights: an area 300 high with labels of 12 asks for 10.
    const ValueAxis axis = valueAxis(lo, hi, std::max(2, int(area.height() / (2.5 * u))));
    const auto mapX = [&](double t) { return area.left() + (t - x0) / std::max(1e-9, x1 - x0) * area.width(); };
    const auto mapY = [&](double v) { return area.bottom() - (v - axis.y0) / std::max(1e-9, axis.y1 - axis.y0) * area.height(); };

    // Grid, labels and axes.
    p.setPen(kLabel);
    p.drawText(QRectF(box.left(), legendBottom, box.width(), u), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("% from rated"));
    for (const double y : axis.ticks) {
        p.setPen(QPen(kRule, width(0.04)));
        p.drawLine(QLineF(area.left(), mapY(y), area.right(), mapY(y)));
        p.setPen(kLabel);
        p.drawText(QRectF(box.left(), mapY(y) - u / 2, labelWidth, u), Qt::AlignRight | Qt::AlignVCenter, QString::number(y, 'g', 6));
    }
    for (const double x : niceTicks(x0, x1, std::max(2, int(area.width() / (6 * u))))) {
        // Drops ticks outside the window, with a little slack so that one on the edge survives
        // rounding.
        if (x < x0 - 1e-9 || x > x1 + 1e-9) continue;
        p.setPen(QPen(kRule, width(0.04)));
        p.drawLine(QLineF(mapX(x), area.top(), mapX(x), area.bottom()));
        p.setPen(kLabel);
        p.drawText(QRectF(mapX(x) - 3 * u, area.bottom() + 0.2 * u, 6 * u, u), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(x, 'g', 6) + QStringLiteral(" s"));
    }
    p.setPen(QPen(kLabel, width(0.07)));
    p.drawLine(QLineF(area.bottomLeft(), area.bottomRight()));
    p.drawLine(QLineF(area.bottomLeft(), area.topLeft()));

    // Clips the bands, the readings beyond the edges and the limits to the plot area. The matching
    // restore comes before the legend, which lies outside that area.
    p.save();
    p.setClipRect(area);
    // The bands under the lines, each edged in its line's dash.
    if (view.performanceClass)
        for (const Quantity &k : q)
            for (const BandStretch &b : bands) {
                const double tol = k.limits->tolerancePercent;
                const QRectF band(QPointF(mapX(b.from), mapY(b.centre[k.style] + tol)), QPointF(mapX(b.to), mapY(b.centre[k.style] - tol)));
                p.fillRect(band, bandShade(k.style));
                p.setPen(bandEdgePen(k.style, width(0.05)));
                p.drawLine(QLineF(band.topLeft(), band.topRight()));
                p.drawLine(QLineF(band.bottomLeft(), band.bottomRight()));
            }

    // The lines: at most the lowest and highest reading of a pixel column, in
    // time order; a gap in the readings or a value that is not finite breaks them.
    const double gapMs = gapMsOf(samples);
    // A column is about one thin line wide: an area 600 wide at a label height of 15 has some 571
    // columns, so 10,000 readings shrink to little more than 1,100 points per line.
    const double columns = std::max(1.0, area.width() / width(0.07));
    for (const Quantity &k : q) {
        QPolygonF run;
        const auto flush = [&] {
            // A polyline of a single point would show nothing, so a reading alone between two
            // breaks is drawn as a dot.
            if (run.size() == 1) p.drawPoint(run.first());
            else if (run.size() > 1) p.drawPolyline(run);
            run.clear();
        };
        p.setPen(sessionLinePen(k.style, width(0.12)));
        p.setBrush(Qt::NoBrush);
        // The smallest number marks that no column is open.
        qint64 column = std::numeric_limits<qint64>::min();
        double cmin = 0, cmax = 0, tmin = 0, tmax = 0;
        // Adds the open column's extremes in the order they occurred, so a short dip keeps its
        // full depth. Readings of 0, -8 and -5 give 0 and then -8; a single reading gives one
        // point.
        const auto closeColumn = [&] {
            if (column == std::numeric_limits<qint64>::min()) return;
            const bool minFirst = tmin <= tmax;
            run << QPointF(mapX(minFirst ? tmin : tmax), mapY(minFirst ? cmin : cmax));
            if (tmin != tmax) run << QPointF(mapX(minFirst ? tmax : tmin), mapY(minFirst ? cmax : cmin));
            column = std::numeric_limits<qint64>::min();
        };
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const double t = secondsOf(samples[i]);
            // One reading beyond each edge, so the line runs to the frame.
            if (i + 1 < samples.size() && secondsOf(samples[i + 1]) < x0) continue;
            // Relies on the time order. With the window starting at 4 s, readings at 3.8, 3.9 and
            // 4.1 s lose only the first; likewise the first reading past the end is drawn before
            // the loop stops.
            if (i > 0 && secondsOf(samples[i - 1]) > x1) break;
            const double v = percentOf(k.value(samples[i]), k.rated);
            // Either break ends the run. A finite reading after a gap then starts the next run,
            // while one that is not finite is left out.
            if ((i > 0 && double(samples[i].timeMs - samples[i - 1].timeMs) > gapMs) || !std::isfinite(v)) {
                closeColumn();
                flush();
                if (!std::isfinite(v)) continue;
            }
            // Rounds down rather than towards zero, so a reading just before the window gets
            // column -1 and is not merged into column 0.
            const qint64 c = qint64(std::floor((t - x0) / std::max(1e-9, x1 - x0) * columns));
            if (c != column) {
                closeColumn();
                column = c;
                cmin = cmax = v;
                tmin = tmax = t;
            } else {
                if (v < cmin) cmin = v, tmin = t;
                if (v > cmax) cmax = v, tmax = t;
            }
        }
        // The last column and run are still open when the loop ends.
        closeColumn();
        flush();
    }

    // A step's limits, each labelled where the lines are steady: a deviation
    // limit at the left over the second before the step (a dip's above its
    // line, a rise's below); a recovery limit left of its line, halfway
    // between the deviation limits, a row each.
    // A limit's label on a white ground, so a line that crosses it does not cut its words.
    const auto label = [&](const QRectF &r, Qt::Alignment align, const QString &text, const QColor &colour) {
        // Only the measured text gets the white ground, slightly widened, since the rectangle
        // passed in can span the whole plot.
        const QRectF used = metrics.boundingRect(r, int(align), text).adjusted(-u / 6, 0, u / 6, 0);
        p.fillRect(used, QColor(255, 255, 255, 210));
        p.setPen(colour);
        p.drawText(r, int(align), text);
    };
    if (limits) {
        const double start = step->startSeconds;
        // Limits of -20 and -10 put this at -15. Voltage's recovery label sits on the row just
        // above that height and frequency's just below it, so the two cannot overlap.
        const double between = mapY((deviationLimit(*step, *q[0].limits) + deviationLimit(*step, *q[1].limits)) / 2);
        for (const Quantity &k : q) {
            const QColor colour = colourOf(k.style);
            const double limit = deviationLimit(*step, *k.limits);
            const double y = mapY(limit);
            p.setPen(deviationLimitPen(colour, width(0.09)));
            p.drawLine(QLineF(area.left(), y, area.right(), y));
            label(QRectF(area.left() + u / 2, limit < 0 ? y - u : y, area.width(), u), Qt::AlignLeft | Qt::AlignVCenter,
                  QStringLiteral("%1 limit %2 %").arg(k.name, QString::number(limit, 'g', 6)), colour);
            // The window was stretched to include this time, but a next step or the end of the
            // capture may have cut it shorter; the line then falls outside the clip and does not
            // show.
            const double x = mapX(start + k.limits->recoverySeconds);
            p.setPen(recoveryLimitPen(colour, width(0.09)));
            p.drawLine(QLineF(x, area.top(), x, area.bottom()));
        }
        // Over both lines, so neither cuts the other's label.
        for (const Quantity &k : q) {
            const double x = mapX(start + k.limits->recoverySeconds);
            label(QRectF(area.left(), between - u + double(k.style) * u, x - u / 3 - area.left(), u), Qt::AlignRight | Qt::AlignVCenter,
                  QStringLiteral("%1 recovery limit %2 s").arg(k.name, QString::number(k.limits->recoverySeconds, 'g', 6)), colourOf(k.style));
        }
    }
    p.restore();

    for (qsizetype i = 0; i < legend.size(); ++i) {
        const QPointF at = legendAt[i];
        // A swatch changes the painter's pen, so each one runs between a save and a restore.
        p.save();
        legend[i].swatch(QRectF(at.x(), at.y(), swatch, 1.2 * u));
        p.restore();
        p.setPen(kLabel);
        p.drawText(QRectF(at.x() + swatch + gap, at.y(), metrics.horizontalAdvance(legend[i].text) + u, 1.2 * u), Qt::AlignLeft | Qt::AlignVCenter,
                   legend[i].text);
    }
    p.restore();
}

} // namespace orvato
