/*
 * Converts between the 32-bit pattern a register holds and the text a user reads or types, with
 * the register's data type deciding how the bits are understood. For a write, registerWriteValue
 * finds the register through writableRegister, parses the text with parseUint and checks the
 * pattern with rangeError; the first failure is returned as a message for the user. Nothing here
 * talks to the board: the result is only the pattern to send.
 */
#include "boards/register_values.h"

#include "boards/board_configuration.h"
#include "utils/formatter.h"
#include "utils/parsing.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace orvato {

namespace {
using Parsed = Expected<quint32, QString>;

// The pattern of v when it lies in [low, high]; the type's error otherwise.
Parsed inBounds(std::optional<qint64> v, qint64 low, qint64 high, const char *error) {
    if (!v || *v < low || *v > high) return Parsed::failure(QString::fromLatin1(error));
    // Negative numbers keep their two's complement bits: -1 becomes 0xFFFFFFFF.
    return Parsed::success(quint32(quint64(*v) & 0xFFFFFFFFu));
}

// Bounds as the register map writes them; an unreadable bound is no bound.
std::optional<double> bound(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The number a pattern stands for, to compare with bounds: 0xFFFFFFFB is -5 for int_ but
// 4294967291 for uInt and binary. A double holds every 32-bit integer exactly, so the comparison
// loses nothing.
double numberOf(BoardRegisterDataType type, quint32 pattern) {
    const LongWord word = LongWord::fromUInt(pattern);
    switch (type) {
    case BoardRegisterDataType::float_: return word.toDouble();
    case BoardRegisterDataType::int_: return double(word.toInt());
    case BoardRegisterDataType::uInt:
    case BoardRegisterDataType::binary: break;
    }
    return double(word.toUInt());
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

QString registerValueText(BoardRegisterDataType type, quint32 value) { return formatValueByType(type, LongWord::fromUInt(value)).trimmed(); }

// A separate set of names from dataTypeName: here uInt and binary are both "uint", told apart by
// the base in which they are written.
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
    // Finiteness is tested after narrowing to float, because the register has 32 bits: 1e39 is a
    // finite double but too large for a float, and is refused.
    if (!number.match(text).hasMatch() || !ok || !std::isfinite(float(x)))
        return Parsed::failure(QStringLiteral("Value should be a floating point value"));
    return Parsed::success(LongWord::fromDouble(x).toUInt());
}

Parsed uintFromInt(const QString &text) {
    return inBounds(tryParseInt(text), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), "Value should be signed integer");
}

Parsed uintFromUInt(const QString &text) { return inBounds(tryParseInt(text), 0, 0xFFFFFFFFll, "Value should be unsigned integer"); }

Parsed uintFromBinary(const QString &text) {
    QString s = text;
    // Spaces go first, wherever they stand, so digits may be typed in groups such as "1010 0101".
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
        // The shift test stops a long input before the 64-bit magnitude can overflow. It looks at
        // the value, not the digit count, so leading zeros are free; a magnitude that passes 32
        // bits on the last digit is caught after the loop.
        if ((c != QLatin1Char('0') && c != QLatin1Char('1')) || magnitude >> 32) return bad();
        magnitude = (magnitude << 1) | (c == QLatin1Char('1') ? 1u : 0u);
    }
    // Thirty-two bits at most; a negative value is its two's complement.
    if (magnitude > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return bad();
    // For "-101" the magnitude is 5, and 0 - 5 cut to 32 bits is 0xFFFFFFFB.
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

// A default that does not parse gives nullopt rather than 0, so callers can tell "no usable
// default" from a default of zero.
std::optional<quint32> defaultPattern(const BoardRegister &reg) {
    // The map spells binary defaults in hexadecimal, as the integers may be.
    const Parsed parsed = reg.dataType == BoardRegisterDataType::binary ? uintFromUInt(reg.defaultValue) : parseUint(reg.dataType, reg.defaultValue);
    return parsed.isSuccess() ? std::optional<quint32>(parsed.value()) : std::nullopt;
}

// Returns the message for a value outside the bounds, or nullopt when it is acceptable. Either
// bound may be missing, and both limits are themselves allowed.
std::optional<QString> rangeError(const BoardRegister &reg, quint32 pattern) {
    const auto low = bound(reg.minValue);
    const auto high = bound(reg.maxValue);
    if (!low && !high) return std::nullopt;
    const double v = numberOf(reg.dataType, pattern);
    // Written so that a not-a-number pattern is outside every range.
    if ((!low || v >= *low) && (!high || v <= *high)) return std::nullopt;
    const QString unit = reg.unit.isEmpty() ? QString() : QLatin1Char(' ') + reg.unit;
    // The message quotes the map's own text, so a bound written "0.50" is shown that way.
    // Dereferencing is fine because low and high are set only when their text exists. One arg call
    // fills all the places at once, so a "%" in the unit is not taken for a placeholder.
    if (low && high) return QStringLiteral("Value should be between %1 and %2%3").arg(reg.minValue->trimmed(), reg.maxValue->trimmed(), unit);
    if (low) return QStringLiteral("Value should be at least %1%2").arg(reg.minValue->trimmed(), unit);
    return QStringLiteral("Value should be at most %1%2").arg(reg.maxValue->trimmed(), unit);
}

Expected<BoardRegister, QString> writableRegister(const BoardConfiguration &config, int address) {
    using R = Expected<BoardRegister, QString>;
    // A long word takes two registers and starts on an even one. Comparing with 0 also catches
    // negative odd addresses, whose remainder is -1.
    if (address % 2 != 0) return R(std::unexpect, QStringLiteral("The register should be even"));
    // Refused before the lookup, so these two addresses get this message even when the map lists
    // them.
    if (address == config.configuration1RegisterAddress() || address == config.configuration2RegisterAddress())
        return R(std::unexpect, QStringLiteral("Configuration words are written through their own dialogs"));
    const auto reg = config.getBoardRegister(address);
    if (reg.isError()) return R(std::unexpect, QStringLiteral("No register at address %1 in the register map").arg(address));
    return reg.value();
}

// The register comes first because its data type decides how text is read: "101" is 5 for a binary
// register and 101 for an integer one. The range check comes last since it needs the parsed
// pattern.
Expected<quint32, QString> registerWriteValue(const BoardConfiguration &config, int address, const QString &text) {
    const auto reg = writableRegister(config, address);
    if (reg.isError()) return Parsed::failure(reg.error());
    const auto parsed = parseUint(reg.value().dataType, text);
    if (parsed.isError()) return parsed;
    if (const auto outside = rangeError(reg.value(), parsed.value())) return Parsed::failure(*outside);
    return parsed;
}

} // namespace orvato
