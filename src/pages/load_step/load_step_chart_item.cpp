/*
 * Hands the cubit's samples, rated values, class and analysis to drawLoadStepChart, and asks for a
 * repaint when the cubit, its samples or the step shown change. Without a cubit the chart is still
 * drawn, from a view holding only the font and the step.
 */
#include "pages/load_step/load_step_chart_item.h"

#include "report/load_step_chart.h"

#include <QPainter>

namespace orvato {

LoadStepChartItem::LoadStepChartItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(true);
    setFillColor(Qt::white);
}

void LoadStepChartItem::setCubit(LoadStepTestCubit *cubit) {
    if (_cubit == cubit) return;
    // Otherwise the former cubit would go on repainting this item, twice over if it were set again
    // later.
    if (_cubit) disconnect(_cubit, nullptr, this, nullptr);
    _cubit = cubit;
    if (_cubit) connect(_cubit, &LoadStepTestCubit::samplesChanged, this, [this] { update(); });
    emit cubitChanged();
    update();
}

void LoadStepChartItem::setStepIndex(int index) {
    if (_stepIndex == index) return;
    _stepIndex = index;
    emit stepIndexChanged();
    update();
}

void LoadStepChartItem::paint(QPainter *painter) {
    LoadStepChartView view;
    view.font = QFont(QStringLiteral("Nunito"));
    view.font.setPixelSize(11);
    view.stepIndex = _stepIndex;
    if (_cubit) {
        view.samples = &_cubit->samples();
        view.ratedVoltage = _cubit->ratedVoltage();
        view.ratedFrequency = _cubit->ratedFrequency();
        view.performanceClass = _cubit->performanceClass();
        if (_cubit->analysis()) view.analysis = &*_cubit->analysis();
    }
    drawLoadStepChart(*painter, QRectF(0, 0, width(), height()), view);
}

} // namespace orvato
