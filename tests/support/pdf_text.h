// The text of a PDF file as a reader finds it: pdftotext (poppler-utils, from
// scripts/setup) with the layout kept, so a table row reads as one line.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

#include "support/file_bytes.h"

namespace orvato::testing {

// One text per page, each with its runs of white space as one space ("label
// value"); none when the file cannot be read as a PDF.
inline std::optional<QStringList> pdfPages(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // A form feed ends every page, the last one too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    for (QString &page : pages) page = page.simplified();
    return pages;
}

// All pages as one text.
inline QString pdfText(const QString &path) { return pdfPages(path).value_or(QStringList()).join(QLatin1Char(' ')); }

} // namespace orvato::testing
