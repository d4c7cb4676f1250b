/*
 * Cuts dump text into rows of address, value and description, and formats rows back into the same
 * layout. The text passes through lines to dumpToRawList, which gives each line it keeps to
 * parseRow and stops at the first bad one; validateDump and dumpSerialNumber both start from that
 * list. Nothing is kept between calls, and faults travel as Result errors.
 */
#include "boards/dump_file.h"

#include "utils/parsing.h"

#include <algorithm>
#include <limits>

namespace orvato {

namespace {

Result<DumpRow> parseRow(const QString &line) {
    const QString row = QString(line).remove(QStringLiteral("\r\n"));
    // A description of several words is cut at its first blank: "05 00001234 Output voltage" gives
    // 5, 1234 and "Output". Two blanks in a row make an empty field and shift the rest.
    const QStringList fields = row.split(QLatin1Char(' '));
    const auto address = fields.size() >= 3 ? tryParseInt(fields[0]) : std::nullopt;
    const auto value = fields.size() >= 3 ? tryParseInt(fields[1]) : std::nullopt;
    if (!address || !value) return Result<DumpRow>::err(QStringLiteral("Line ") + line + QStringLiteral(" Impossible to parse current row: ") + line);
    // Checked before the cast below, because quint32 would wrap silently: 4294967296 would become
    // 0.
    if (*value < 0 || *value > 0xFFFFFFFFll)
        return Result<DumpRow>::err(QStringLiteral("Value out of range (0 to 4294967295) in row: ") + line);
    if (*address < std::numeric_limits<int>::min() || *address > std::numeric_limits<int>::max())
        return Result<DumpRow>::err(QStringLiteral("Unknown register address in row: ") + line);
    return Result<DumpRow>::ok(DumpRow{int(*address), quint32(*value), fields[2]});
}

} // namespace

// The widths are minimums, so 4294967295 keeps all ten digits. The text goes in last, so a "%1"
// inside it is not taken for a placeholder.
QString _formatRow(const DumpRow &row) {
    return QStringLiteral("%1 %2 %3\r\n")
        .arg(row.address, 2, 10, QLatin1Char('0'))
        .arg(qulonglong(row.value), 8, 10, QLatin1Char('0'))
        .arg(row.text.isEmpty() ? QStringLiteral("?") : row.text);
}

QStringList lines(const QString &text) {
    // Files edited on other systems may end their lines with a line feed alone.
    QStringList out = text.split(QLatin1Char('\n'));
    for (QString &line : out)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return out;
}

Result<QList<DumpRow>> dumpToRawList(const QString &text) {
    QList<DumpRow> rows;
    for (const QString &line : lines(text)) {
        // This also drops the empty last element that lines returns for text ending in a line
        // break. Text without rows gives a valid, empty list.
        if (line.isEmpty() || line.contains(QLatin1Char('%'))) continue;
        const Result<DumpRow> row = parseRow(line);
        if (row.is_err()) return Result<QList<DumpRow>>::err(row.error());
        rows.append(row.value());
    }
    return Result<QList<DumpRow>>::ok(rows);
}

Result<QList<DumpRow>> validateDump(const QString &text, const QList<BoardRegister> &registerMap) {
    const Result<QList<DumpRow>> rows = dumpToRawList(text);
    if (rows.is_err()) {
        // A first row that does not even start with an address is another kind
        // of file picked by mistake (an export, a picture): say so, not which row failed.
        const QStringList all = lines(text);
        // Must skip the same lines as dumpToRawList, or the row judged here would not be the first
        // one parsed.
        const auto first = std::find_if(all.cbegin(), all.cend(), [](const QString &l) { return !l.isEmpty() && !l.contains(QLatin1Char('%')); });
        const bool addressFirst = first != all.cend() && (first->front().isDigit() || first->front() == QLatin1Char('-') || first->front() == QLatin1Char('+'));
        if (first != all.cend() && !addressFirst)
            return Result<QList<DumpRow>>::err(QStringLiteral("This is not a settings file: its first row should read like \"02 00000230 Set point\", not \"%1\"")
                                                   .arg(first->left(60)));
        return rows;
    }
    for (const DumpRow &row : rows.value()) {
        const bool known = std::any_of(registerMap.cbegin(), registerMap.cend(), [&](const BoardRegister &r) { return r.relativeAddress == row.address; });
        if (!known)
            return Result<QList<DumpRow>>::err(QStringLiteral("Register %1 is not in the register map: nothing written").arg(row.address));
    }
    return rows;
}

std::optional<quint32> dumpSerialNumber(const QString &text, int serialAddress) {
    const Result<QList<DumpRow>> rows = dumpToRawList(text);
    if (rows.is_err()) return std::nullopt;
    // The first match wins if the address is repeated. The whole text has been parsed by now, so a
    // bad row after the serial number also means no number.
    for (const DumpRow &row : rows.value())
        if (row.address == serialAddress) return row.value;
    return std::nullopt;
}

} // namespace orvato
