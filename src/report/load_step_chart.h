// The load-step test's chart, drawn with a QPainter into any device: the
// window's live and per-step charts and the report's, one painter for all.
// Voltage and frequency as percent of their rated values on one axis, each
// with its tolerance band around its steady value (before the first step, then
// after each step) as the analysis judges them; for one step, also the class's
// deviation limits and recovery-time limits, labelled. The legend is above the
// plot. Lines, band edges and limits differ in dash as well as in colour, so
// print in grey tells them apart. Any thread that owns the painter.
#pragma once

#include <QFont>
#include <QList>
#include <QPen>
#include <QRectF>

#include <optional>

#include "model/load_step.h"

class QPainter;

namespace orvato {

struct LoadStepChartView {
    const QList<LoadStepSample> *samples = nullptr;
    double ratedVoltage = 0;
    double ratedFrequency = 0;
    std::optional<PerformanceClass> performanceClass;
    // The steps found so far: the bands follow their steady values.
    const LoadStepAnalysis *analysis = nullptr;
    // One step of the analysis: from a second before it to the end of its
    // recovery and the class's recovery limits (or of the capture, or to the
    // next step). -1: the whole capture.
    qsizetype stepIndex = -1;
    // The labels' font, sized for the device (the report's is at print resolution).
    QFont font;
};

// The seconds, from the capture's first reading, that a chart of view shows.
std::pair<double, double> loadStepChartSpan(const LoadStepChartView &view);

void drawLoadStepChart(QPainter &painter, const QRectF &area, const LoadStepChartView &view);

// The pen of session line `line` (sessionLineColours) w wide, here and in the
// report's session chart: the frequency's dashed too, for print in grey.
QPen sessionLinePen(size_t line, double w);

} // namespace orvato
