// The commissioning report drawn as a PDF with Qt's own PDF writer: A4 pages,
// text kept as text (selectable, searchable), the session chart as vector
// lines, page numbers and the board in every page's footer. Needs a
// QGuiApplication for its fonts; the thread that owns it.
#pragma once

#include <QByteArray>

#include "functional_programming_utils/result.h"
#include "report/commissioning_report.h"

namespace orvato {

// The bytes of the PDF file, or why it could not be drawn.
Result<QByteArray> renderReportPdf(const CommissioningReport &report);

} // namespace orvato
