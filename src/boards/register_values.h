// Register values as the expert tools show and accept them: decoded by the
// register's data type, and typed text turned into the 32-bit pattern to
// write. Pure functions; any thread.
#pragma once

#include <QString>

#include <optional>

#include "boards/board_register.h"
#include "functional_programming_utils/result.h"
#include "model/long_word.h"

namespace orvato {

// uInt: unsigned decimal; int: two's-complement decimal; float: the bits as a
// single-precision real in the display format; binary: eight groups of four
// bits, most significant first, each followed by a blank.
QString formatValueByType(BoardRegisterDataType type, LongWord word);
// The same without the binary form's last blank, for a value in a list or a
// table: a load's changes, the commissioning report.
QString registerValueText(BoardRegisterDataType type, quint32 value);

// "float", "int", "uint-dec", "uint-bin".
QString getTypeDescription(BoardRegisterDataType type);

// The 32-bit pattern that text gives in a register of the type, or the
// error text a technician sees under the field. A value the type cannot hold
// (beyond single precision, outside 32 bits, negative for an unsigned
// register) is refused, never cut to fit.
Expected<quint32, QString> parseUint(BoardRegisterDataType type, const QString &text);
Expected<quint32, QString> uintFromFloat(const QString &text);
Expected<quint32, QString> uintFromInt(const QString &text);
Expected<quint32, QString> uintFromUInt(const QString &text);
Expected<quint32, QString> uintFromBinary(const QString &text);

// The 32-bit pattern of the register's default value in the register map
// (hexadecimal after "0x" for any integer type); nullopt when the map gives
// none ("null") or one the type cannot hold.
std::optional<quint32> defaultPattern(const BoardRegister &reg);

class BoardConfiguration;

// Why pattern lies outside the register's range, with the range in the text;
// nullopt inside it or for a register without one.
std::optional<QString> rangeError(const BoardRegister &reg, quint32 pattern);

// The register-map entry a technician may write at address: an even address
// with an entry that is not one of the configuration words (those change only
// through their own dialogs), or the reason not.
Expected<BoardRegister, QString> writableRegister(const BoardConfiguration &config, int address);

// What writing text to the register at address would put there: the address
// rules, the register type's notation, then its range. The one check of every
// hand-typed write, in the window and on the command line.
Expected<quint32, QString> registerWriteValue(const BoardConfiguration &config, int address, const QString &text);

} // namespace orvato
