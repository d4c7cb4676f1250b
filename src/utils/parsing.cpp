/*
 * Converts between integers and text and compares reals with a tolerance. tryParseInt strips sign
 * and prefix, checks the digits and then the range; parseInt only turns its empty result into an
 * exception.
 */
#include "utils/parsing.h"

#include <cmath>

namespace orvato {

std::optional<qint64> tryParseInt(const QString &text) {
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty()) return std::nullopt;
    // toULongLong would itself accept blanks or a plus sign, so this check is what refuses "+ 5"
    // and "++5".
    for (QChar c : s) {
        const bool ok = base == 10 ? c.isDigit() && c.unicode() < 128 : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!ok) return std::nullopt;
    }
    bool ok = false;
    const quint64 magnitude = s.toULongLong(&ok, base);
    if (!ok) return std::nullopt;
    if (negative) {
        // The negative side reaches one further, to 2^63. Negating while still unsigned avoids
        // signed overflow for that value.
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1) return std::nullopt;
        return qint64(0 - magnitude);
    }
    if (magnitude > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(magnitude);
}

qint64 parseInt(const QString &text) {
    if (auto v = tryParseInt(text)) return *v;
    throw FormatException(("not an integer: \"" + text + "\"").toStdString());
}

QString toBinaryString(qint64 value) {
    // Negative values show their two's complement bits: -1 gives eight groups of 1111.
    const quint32 u = quint32(quint64(value) & 0xFFFFFFFFu);
    QString out;
    out.reserve(40);
    for (int bit = 31; bit >= 0; --bit) {
        out += (u >> bit) & 1u ? QLatin1Char('1') : QLatin1Char('0');
        if (bit % 4 == 0) out += QLatin1Char(' ');
    }
    return out;
}

bool isApproximatelyEqualTo(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return false;
    return std::fabs(a - b) < 0.0001;
}

} // namespace orvato
