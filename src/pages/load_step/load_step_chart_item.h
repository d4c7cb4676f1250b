// A chart of the load-step page: the whole capture as it comes in, or one
// step zoomed (stepIndex), drawn by the chart the report draws too. UI thread.
#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "pages/load_step/load_step_test_cubit.h"

namespace orvato {

class LoadStepChartItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(LoadStepChart)
    Q_PROPERTY(orvato::LoadStepTestCubit *cubit READ cubit WRITE setCubit NOTIFY cubitChanged)
    // -1: the whole capture; otherwise the step of the analysis shown.
    Q_PROPERTY(int stepIndex READ stepIndex WRITE setStepIndex NOTIFY stepIndexChanged)
public:
    explicit LoadStepChartItem(QQuickItem *parent = nullptr);

    LoadStepTestCubit *cubit() const { return _cubit; }
    void setCubit(LoadStepTestCubit *cubit);
    int stepIndex() const { return _stepIndex; }
    void setStepIndex(int index);

    void paint(QPainter *painter) override;

signals:
    void cubitChanged();
    void stepIndexChanged();

private:
    QPointer<LoadStepTestCubit> _cubit;
    int _stepIndex = -1;
};

} // namespace orvato
