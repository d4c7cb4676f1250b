// The V/F slope setting: the under-frequency threshold (the knee, "UFLO") and
// the slope under it, each a single-precision float register. Shown as a chart
// with two handles and two rows of -/+ buttons; saved as both registers. Values
// that could not be read are never shown as loaded nor saved. UI thread.
#pragma once

#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "boards/board_register.h"
#include "pages/settings/setting_view_model.h"

namespace orvato {

class VFSlopeSettingViewModel : public orvato::SettingViewModel {
    Q_OBJECT
    QML_ELEMENT
    // False when the register map lacks either register: nothing is read or saved.
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    // True once both registers were read; the values mean nothing before.
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    // The knee and the slope point in percent of the chart.
    Q_PROPERTY(QPointF uflo READ uflo NOTIFY stateChanged)
    Q_PROPERTY(QPointF slope READ slope NOTIFY stateChanged)
    Q_PROPERTY(double ufloPosition READ ufloPosition NOTIFY stateChanged)
    Q_PROPERTY(double slopeValue READ slopeValue NOTIFY stateChanged)
    Q_PROPERTY(QString ufloText READ ufloText NOTIFY stateChanged)
    Q_PROPERTY(QString slopeText READ slopeText NOTIFY stateChanged)

public:
    // The knee's height on the chart, in percent.
    static constexpr double kneeHeight = 90;

    explicit VFSlopeSettingViewModel(QObject *parent = nullptr);
    VFSlopeSettingViewModel(ServiceRegistry &registry, QObject *parent);

    bool available() const { return _ufloRegister && _slopeRegister; }
    bool loaded() const { return _loaded; }
    QPointF uflo() const { return {_ufloPosition, kneeHeight}; }
    QPointF slope() const { return slopePoint(_ufloPosition, _slope); }
    double ufloPosition() const { return _ufloPosition; }
    double slopeValue() const { return _slope; }
    QString ufloText() const;
    QString slopeText() const;
    const std::optional<BoardRegister> &ufloRegister() const { return _ufloRegister; }
    const std::optional<BoardRegister> &slopeRegister() const { return _slopeRegister; }

    // The slope point shown for a knee at position: on the line of that slope
    // through the knee, two thirds of the position away from it.
    static QPointF slopePoint(double position, double slope);

    // From the chart's drags (percent).
    Q_INVOKABLE void setUflo(QPointF point);
    Q_INVOKABLE void setSlope(QPointF point);
    // The -/+ buttons: a tenth per press, the position within 0..100, the slope not below 0.
    Q_INVOKABLE void onUfloIncrement();
    Q_INVOKABLE void onUfloDecrement();
    Q_INVOKABLE void onSlopeIncrement();
    Q_INVOKABLE void onSlopeDecrement();
    Q_INVOKABLE void onSave();

    void retry() override;

signals:
    // New handle positions for the chart (percent): the view model moved them.
    void chartPoints(QPointF uflo, QPointF slope);

private:
    void pushPoints();

    std::optional<BoardRegister> _ufloRegister;
    std::optional<BoardRegister> _slopeRegister;
    bool _loaded = false;
    double _ufloPosition = 0; // percent of the chart's width
    double _slope = 0;        // percent of height per percent of width
};

} // namespace orvato
