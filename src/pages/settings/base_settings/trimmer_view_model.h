// The value a trimmer shows: set from the view's state when the trimmer is
// built, then following the slider, the arrow keys and typed values; and the
// one check of a typed value against the trimmer's range. One per trimmer; UI
// thread.
#pragma once

#include <QtQml/qqmlregistration.h>

#include "pages/view_model.h"

namespace orvato {

class TrimmerViewModel : public orvato::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY stateChanged)
    // Why the last typed text was refused; empty once a value is accepted.
    Q_PROPERTY(QString typedError READ typedError NOTIFY stateChanged)
public:
    using ViewModel::ViewModel;

    double value() const { return _value; }
    void setValue(double value) { show(value); }
    const QString &typedError() const { return _typedError; }
    // Shows a value the slider reached.
    Q_INVOKABLE void show(double value);
    // A plain decimal number within min and max: shown and true; anything else
    // leaves the value and says why.
    Q_INVOKABLE bool type(const QString &text, double min, double max, const QString &unit);
    // One step from the value toward target, within min and max.
    Q_INVOKABLE double stepToward(double target, double step, double min, double max) const;
    // The texts of settingValueText and settingRangeText, so the slider and
    // the report never write the same value differently.
    Q_INVOKABLE QString valueText(double value, const QString &unit) const;
    Q_INVOKABLE QString rangeText(double min, double max, const QString &unit) const;

private:
    double _value = 0;
    QString _typedError;
};

} // namespace orvato
