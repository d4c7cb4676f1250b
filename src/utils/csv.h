// CSV text from rows of cells. Pure; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvato {

struct CsvWriter {
    QString fieldSeparator = QStringLiteral(",");
    QString textDelimiter = QStringLiteral("\"");
    QString eol = QStringLiteral("\r\n");

    // Rows joined by eol, with no eol after the last; a cell is quoted only when
    // it holds the separator, the delimiter, a carriage return or a line feed.
    QString convert(const QList<QStringList> &rows) const;
    QString cell(const QString &text) const;
};

} // namespace orvato
