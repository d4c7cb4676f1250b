// The load-step chart the window and the report both draw: which seconds a
// step's chart shows, and its tolerance bands around the steady values the
// analysis judged the step by.
#include "report/load_step_chart.h"

#include "model/chart_math.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvato;

namespace {

const PerformanceClass kClass{.name = QStringLiteral("test"), .voltage = {1, -20, 25, 3}, .frequency = {0.5, -10, 12, 2}};

// A step at 2 s of a capture `seconds` long, recovering in the times given.
LoadStep stepAt(double start, std::optional<double> voltageBack, std::optional<double> frequencyBack) {
    LoadStep s{.startMs = qint64(start * 1000), .startSeconds = start};
    s.voltage = {.deviationPercent = -12, .recoverySeconds = voltageBack, .steadyBefore = 230, .steadyAfter = 230, .leftBand = true};
    s.frequency = {.deviationPercent = -2, .recoverySeconds = frequencyBack, .steadyBefore = 50, .steadyAfter = 50, .leftBand = true};
    return s;
}

QList<LoadStepSample> steadyCapture(double seconds) {
    QList<LoadStepSample> samples;
    for (qint64 t = 0; t <= qint64(seconds * 1000); t += 20) samples << LoadStepSample{10'000 + t, 230, 50};
    return samples;
}

// From a second before the step to the later of its recoveries and the
// class's recovery limits, half a second on; never past the capture or into
// the next step; the whole capture without a step.
TEST(LoadStepChart, AStepsChartShowsItsRecoveryAndTheClassLimits) {
    const struct {
        const char *why;
        QList<LoadStep> steps;
        qsizetype index;
        double seconds; // the capture's length
        double x0, x1;
    } cases[] = {
        {"quick recoveries: to the limits", {stepAt(2, 0.8, 0.5)}, 0, 20, 1, 2 + 3 + 0.5},
        {"a recovery past the limits", {stepAt(2, 4.2, 0.5)}, 0, 20, 1, 2 + 4.2 + 0.5},
        {"no recovery: to the end of the capture", {stepAt(2, std::nullopt, 0.5)}, 0, 20, 1, 20},
        {"the next step comes first", {stepAt(2, 0.8, 0.5), stepAt(4, 0.8, 0.5)}, 0, 20, 1, 4},
        {"the capture ends first", {stepAt(2, 0.8, 0.5)}, 0, 4, 1, 4},
        {"a step in the first second", {stepAt(0.4, 0.2, 0.2)}, 0, 20, 0, 0.4 + 3 + 0.5},
        {"the whole capture", {stepAt(2, 0.8, 0.5)}, -1, 20, 0, 20},
        {"a step the analysis does not have", {stepAt(2, 0.8, 0.5)}, 3, 20, 0, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QList<LoadStepSample> samples = steadyCapture(c.seconds);
        const LoadStepAnalysis analysis{.performanceClass = kClass, .ratedVoltage = 230, .ratedFrequency = 50, .steps = c.steps};
        const LoadStepChartView view{.samples = &samples, .ratedVoltage = 230, .ratedFrequency = 50, .performanceClass = kClass,
                                     .analysis = &analysis, .stepIndex = c.index};
        const auto [x0, x1] = loadStepChartSpan(view);
        EXPECT_NEAR(x0, c.x0, 1e-9);
        EXPECT_NEAR(x1, c.x1, 1e-9);
    }
}

// The rows of column x holding the voltage band's shade and nothing else.
QList<int> voltageShadeRows(const QImage &image, int x) {
    QColor shade = QColor::fromRgba(sessionLineColours[0]);
    const double a = 0.16;
    const auto blend = [a](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - blend(shade.red())) <= 3 && std::abs(c.green() - blend(shade.green())) <= 3 && std::abs(c.blue() - blend(shade.blue())) <= 3)
            rows << y;
    }
    return rows;
}

// The voltage settles 3 % low after the step: its band moves with it, as the
// analysis measures the recovery against the steady value after the step.
TEST(LoadStepChart, TheBandsLieAroundTheSteadyValueBeforeAndAfterEachStep) {
    QList<LoadStepSample> samples;
    for (qint64 t = 0; t <= 8000; t += 20) samples << LoadStepSample{t, t < 2000 ? 230 : 223.1, 50};
    LoadStep step = stepAt(2, 0.1, 0.1);
    step.voltage.steadyAfter = 223.1;
    const LoadStepAnalysis analysis{.performanceClass = kClass, .ratedVoltage = 230, .ratedFrequency = 50, .steps = {step}};
    QImage image(800, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    const LoadStepChartView view{.samples = &samples, .ratedVoltage = 230, .ratedFrequency = 50, .performanceClass = kClass, .analysis = &analysis};
    drawLoadStepChart(painter, QRectF(0, 0, 800, 500), view);
    painter.end();

    // Columns at about 1 s and 6 s of the 8 s shown, clear of the grid's lines.
    const QList<int> before = voltageShadeRows(image, 160), after = voltageShadeRows(image, 590);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(after.isEmpty());
    const auto centre = [](const QList<int> &rows) { return (rows.first() + rows.last()) / 2.0; };
    const double pixelsPerPercent = (before.last() - before.first()) / (2.0 * kClass.voltage.tolerancePercent);
    EXPECT_NEAR(centre(after) - centre(before), 3 * pixelsPerPercent, 0.15 * 3 * pixelsPerPercent) << "3 % lower after the step";
}

} // namespace
