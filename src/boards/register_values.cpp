#include "boards/register_values.h"

#include "utils/formatter.h"
#include "utils/parsing.h"

#include <QRegularExpression>

#include <cmath>

namespace orvato {

namespace {
using Parsed = Expected<quint32, QString>;

Parsed lowBits(std::optional<qint64> v, const char *error) {
    if (!v) return Parsed::failure(QString::fromLatin1(error));
    return Parsed::success(quint32(quint64(*v) & 0xFFFFFFFFu));
}
} // namespace

QString formatValueByType(BoardRegisterDataType type, LongWord word) {
    switch (type) {
    case BoardRegisterDataType::uInt: return QString::number(word.toUInt());
    case BoardRegisterDataType::int_: return QString::number(word.toInt());
    case BoardRegisterDataType::float_: return OrvatoFormatter::format(word.toDouble());
    case BoardRegisterDataType::binary: return toBinaryString(word.toUInt());
    }
    return QString::number(word.toUInt());
}

QString getTypeDescription(BoardRegisterDataType type) {
    switch (type) {
    case BoardRegisterDataType::float_: return QStringLiteral("float");
    case BoardRegisterDataType::int_: return QStringLiteral("int");
    case BoardRegisterDataType::uInt: return QStringLiteral("uint-dec");
    case BoardRegisterDataType::binary: return QStringLiteral("uint-bin");
    }
    return QString();
}

Parsed uintFromFloat(const QString &text) {
    // A plain decimal number: sign, digits, fraction, exponent; no "inf" or "nan".
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    bool ok = false;
    const double x = text.trimmed().toDouble(&ok);
    if (!number.match(text).hasMatch() || !ok || !std::isfinite(float(x)))
        return Parsed::failure(QStringLiteral("Value should be a floating point value"));
    return Parsed::success(LongWord::fromDouble(x).toUInt());
}

Parsed uintFromInt(const QString &text) { return lowBits(tryParseInt(text), "Value should be signed integer"); }

Parsed uintFromUInt(const QString &text) { return lowBits(tryParseInt(text), "Value should be unsigned integer"); }

Parsed uintFromBinary(const QString &text) {
    QString s = text;
    s.remove(QLatin1Char(' '));
    bool negative = false;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    const auto bad = [] { return Parsed::failure(QStringLiteral("Value should be a binary value")); };
    if (s.isEmpty()) return bad();
    quint64 magnitude = 0;
    for (QChar c : s) {
        if ((c != QLatin1Char('0') && c != QLatin1Char('1')) || magnitude >> 63) return bad();
        magnitude = (magnitude << 1) | (c == QLatin1Char('1') ? 1u : 0u);
    }
    return Parsed::success(quint32((negative ? 0 - magnitude : magnitude) & 0xFFFFFFFFu));
}

Parsed parseUint(BoardRegisterDataType type, const QString &text) {
    switch (type) {
    case BoardRegisterDataType::float_: return uintFromFloat(text);
    case BoardRegisterDataType::int_: return uintFromInt(text);
    case BoardRegisterDataType::uInt: return uintFromUInt(text);
    case BoardRegisterDataType::binary: return uintFromBinary(text);
    }
    return uintFromUInt(text);
}

} // namespace orvato
