// Register values as the expert tools show and accept them: decoded by the
// register's data type, and typed text turned into the 32-bit pattern to
// write. Pure functions; any thread.
#pragma once

#include <QString>

#include "boards/board_register.h"
#include "functional_programming_utils/result.h"
#include "model/long_word.h"

namespace orvato {

// uInt: unsigned decimal; int: two's-complement decimal; float: the bits as a
// single-precision real in the display format; binary: eight groups of four
// bits, most significant first, each followed by a blank.
QString formatValueByType(BoardRegisterDataType type, LongWord word);

// "float", "int", "uint-dec", "uint-bin".
QString getTypeDescription(BoardRegisterDataType type);

// The 32-bit pattern that text gives in a register of the type, or the
// error text a technician sees under the field.
Expected<quint32, QString> parseUint(BoardRegisterDataType type, const QString &text);
Expected<quint32, QString> uintFromFloat(const QString &text);
Expected<quint32, QString> uintFromInt(const QString &text);
Expected<quint32, QString> uintFromUInt(const QString &text);
Expected<quint32, QString> uintFromBinary(const QString &text);

} // namespace orvato
