/*
 * Turns one entry of the register list into a BoardRegister and gives its two enums printable
 * names. fromJson reads and checks the fields one after another, so the first faulty field is the
 * one reported, and it hands the type's spelling to parseDataType. Default and bounds stay text
 * here; the functions in register_values.cpp turn them into numbers when they are needed.
 */
#include "boards/board_register.h"

#include "utils/json_fields.h"

namespace orvato {

QString accessTypeName(BoardRegisterAccessType t) {
    return t == BoardRegisterAccessType::readOnly ? QStringLiteral("readOnly") : QStringLiteral("readWrite");
}

// Not the inverse of parseDataType: uInt is named "uInt" here but read as "Uint32", and only
// "float" is spelled alike in both, so other names cannot be parsed back.
QString dataTypeName(BoardRegisterDataType t) {
    switch (t) {
    case BoardRegisterDataType::float_: return QStringLiteral("float");
    case BoardRegisterDataType::int_: return QStringLiteral("int");
    case BoardRegisterDataType::uInt: return QStringLiteral("uInt");
    case BoardRegisterDataType::binary: return QStringLiteral("binary");
    }
    return QString();
}

std::optional<BoardRegisterDataType> parseDataType(const QString &text) {
    if (text == QLatin1String("Float") || text == QLatin1String("float")) return BoardRegisterDataType::float_;
    if (text == QLatin1String("Int")) return BoardRegisterDataType::int_;
    if (text == QLatin1String("Uint32")) return BoardRegisterDataType::uInt;
    if (text == QLatin1String("Binary")) return BoardRegisterDataType::binary;
    return std::nullopt;
}

BoardRegister BoardRegister::fromJson(const JsonEntry &json) {
    BoardRegister r;
    r.name = json.requireString(QStringLiteral("name"));
    r.description = json.requireString(QStringLiteral("description"));
    const qint64 address = json.requireInt(QStringLiteral("relative_address"));
    // Checked as a 64-bit number before narrowing: 4294967298 would otherwise become register 2.
    if (address < 0 || address > 65535) json.fail(QStringLiteral("relative_address"), QStringLiteral("must be a register number from 0 to 65535"));
    r.relativeAddress = int(address);

    const QString access = json.requireString(QStringLiteral("access_type"));
    if (access == QLatin1String("readOnly")) r.accessType = BoardRegisterAccessType::readOnly;
    else if (access == QLatin1String("readWrite")) r.accessType = BoardRegisterAccessType::readWrite;
    else json.fail(QStringLiteral("access_type"), QStringLiteral("Unknown BoardRegisterAccessType: ") + access);

    const QString type = json.requireString(QStringLiteral("data_type"));
    const auto dataType = parseDataType(type);
    // The dereference below counts on fail() not returning, since dataType is empty here.
    if (!dataType) json.fail(QStringLiteral("data_type"), QStringLiteral("Unknown BoardRegisterDataType: ") + type);
    r.dataType = *dataType;

    r.unit = json.requireString(QStringLiteral("unit"));
    r.defaultValue = jsonValueText(json.value(QStringLiteral("default_value")));
    r.maxValue = json.optionalString(QStringLiteral("max_value"));
    r.minValue = json.optionalString(QStringLiteral("min_value"));
    return r;
}

} // namespace orvato
