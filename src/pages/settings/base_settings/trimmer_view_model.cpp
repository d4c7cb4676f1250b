/*
 * Holds a trimmer's value and the reason its last typed text was refused. Accepted values, typed
 * or set, go through show(), which changes the value and clears the error in one view update.
 */
#include "pages/settings/base_settings/trimmer_view_model.h"

#include "boards/number_settings.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvato {

void TrimmerViewModel::show(double value) {
    updateViewWith([&] {
        _value = value;
        _typedError.clear();
    });
}

bool TrimmerViewModel::type(const QString &text, double min, double max, const QString &unit) {
    // Digits with an optional point: no exponent, no comma, no "nan".
    static const QRegularExpression decimal(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)\s*$)"));
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Both limits are themselves accepted: with a range of 0 to 10, 10 passes and 10.1 is refused.
    if (!decimal.match(text).hasMatch() || !ok || v < min || v > max) {
        // A comma where the point belongs is the usual slip: say which separator.
        const bool comma = text.contains(QLatin1Char(','));
        updateViewWith([&] {
            _typedError = QStringLiteral("Type a value from ") + settingRangeText(min, max, unit) +
                          (comma ? QStringLiteral(", with a point before the decimals") : QString());
        });
        return false;
    }
    show(v);
    return true;
}

double TrimmerViewModel::stepToward(double target, double step, double min, double max) const {
    if (target == _value || step <= 0) return _value;
    // Never passes the target: from 4.8 toward 5 with a step of 0.5 the result is 5, not 5.3.
    const double next = target > _value ? std::min(_value + step, target) : std::max(_value - step, target);
    // Only computes the next value; the caller has to show it. min must not exceed max, as
    // std::clamp requires.
    return std::clamp(next, min, max);
}

QString TrimmerViewModel::valueText(double value, const QString &unit) const { return settingValueText(value, unit); }

QString TrimmerViewModel::rangeText(double min, double max, const QString &unit) const { return settingRangeText(min, max, unit); }

} // namespace orvato
