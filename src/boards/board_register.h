// One entry of the register list: a long word a user may inspect. Value type.
#pragma once

#include <QString>

#include <optional>

namespace orvato {

class JsonEntry;

enum class BoardRegisterAccessType { readOnly, readWrite };
enum class BoardRegisterDataType { float_, int_, uInt, binary };

QString accessTypeName(BoardRegisterAccessType t);
QString dataTypeName(BoardRegisterDataType t);
// "Float"/"float", "Int", "Uint32", "Binary"; anything else is nullopt.
std::optional<BoardRegisterDataType> parseDataType(const QString &text);

struct BoardRegister {
    QString name;
    QString description;
    int relativeAddress = 0;
    BoardRegisterAccessType accessType = BoardRegisterAccessType::readOnly;
    BoardRegisterDataType dataType = BoardRegisterDataType::uInt;
    QString unit;
    QString defaultValue;               // the JSON value's text; "null" when absent
    std::optional<QString> maxValue;
    std::optional<QString> minValue;

    static BoardRegister fromJson(const JsonEntry &json);
    bool operator==(const BoardRegister &) const = default;
};

} // namespace orvato
