/*
 * Builds CSV text from the inside out: cell escapes one value, and convert joins cells into lines
 * and lines into the text.
 */
#include "utils/csv.h"

namespace orvato {

QString CsvWriter::cell(const QString &text) const {
    const bool quote = text.contains(fieldSeparator) || text.contains(textDelimiter) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quote) return text;
    QString escaped = text;
    // Delimiters inside are doubled before the outer ones go on: a"b becomes "a""b".
    escaped.replace(textDelimiter, textDelimiter + textDelimiter);
    return textDelimiter + escaped + textDelimiter;
}

QString CsvWriter::convert(const QList<QStringList> &rows) const {
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &c : row) cells << cell(c);
        lines << cells.join(fieldSeparator);
    }
    // No rows give an empty text; an empty row gives an empty line.
    return lines.join(eol);
}

} // namespace orvato
