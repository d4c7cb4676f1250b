// The load-step test's chart, drawn with a QPainter into any device: the
// window's live and per-step charts and the report's. Voltage and frequency
// as percent of their rated values on one axis, each with its tolerance band;
// for one step, also the class's deviation limits and recovery-time limits.
// The two lines differ in colour and in dash, so grey print tells them apart.
// Any thread that owns the painter.
#pragma once

#include <QList>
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
    // One step of this analysis: from a second before it to the end of its
    // recovery (or of the capture). Without it, the whole capture.
    const LoadStep *step = nullptr;
    double fontPixels = 11; // the labels' size (the report draws at print resolution)
};

// The seconds, from the capture's first reading, that a chart of view shows.
std::pair<double, double> loadStepChartSpan(const LoadStepChartView &view);

void drawLoadStepChart(QPainter &painter, const QRectF &area, const LoadStepChartView &view);

} // namespace orvato
