// Dump files as text: rows cut out of a file and checked against the register
// map, and rows written back as lines. No board involved; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "boards/board_register.h"
#include "functional_programming_utils/result.h"

namespace orvato {

// One line of a dump file: a register's relative address, its 32-bit value as
// unsigned, and its description (saving) or the row's third field (loading).
struct DumpRow {
    int address = 0;
    quint32 value = 0;
    QString text;
    bool operator==(const DumpRow &) const = default;
};

// "05 00001234 Output voltage\r\n".
QString _formatRow(const DumpRow &row);
// The text cut into lines; "\r\n" and a lone "\n" both end a line.
QStringList lines(const QString &text);
// The rows of a dump file, or why a row cannot be parsed.
Result<QList<DumpRow>> dumpToRawList(const QString &text);
// The rows of a dump file checked against the register map: every address
// known and every value 0 to 4294967295; otherwise the first fault.
Result<QList<DumpRow>> validateDump(const QString &text, const QList<BoardRegister> &registerMap);
// The value of the text's row at serialAddress, the board's serial number in
// the register map: none for a text without that row or that cannot be parsed.
std::optional<quint32> dumpSerialNumber(const QString &text, int serialAddress);

} // namespace orvato
