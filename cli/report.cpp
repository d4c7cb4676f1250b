// report: the commissioning report of the connected board as a PDF.
#include "command.h"

#include "report/commissioning_report.h"
#include "report/report_pdf.h"
#include "repository/archive_copies.h"
#include "repository/file_repository.h"
#include "repository/session_repository.h"
#include "repository/voltage_manager.h"

#include <QFileInfo>

namespace orvato::cli {

namespace {

// A session file that cannot be read is refused before the board is touched.
std::optional<int> readReportSession(Context &c) {
    if (!c.options.sessionFile) return std::nullopt;
    const Result<Session> loaded = SessionRepository::loadFile(*c.options.sessionFile);
    if (loaded.is_err()) return failure(QStringLiteral("cannot read the session %1: %2").arg(*c.options.sessionFile, loaded.error()));
    c.session = loaded.value();
    return std::nullopt;
}

// The file is written whole or not at all: a board that cannot be read leaves none.
QCoro::Task<int> writeReport(Context &c) {
    ServiceRegistry &registry = *c.registry;
    const Options &o = c.options;
    // A session of another board is never printed under this board's identity.
    if (c.session && c.board)
        if (const auto other = otherBoardsSession(*c.session, c.board->number)) {
            failure(*other);
            co_return 2;
        }
    // The name of the last report, unless given now; notes only when given.
    ReportAuthor author = ReportAuthor::load();
    if (o.technician) author.technician = *o.technician;
    // The voltages follow the board's sensing scale, as while a session is recorded.
    auto &voltage = registry.get<VoltageManager>();
    auto following = voltage.initialize();
    co_await std::move(following);
    auto gathering = gatherReport(registry, ReportRequest{author.technician, o.notes.value_or(QString()), c.session},
                                  [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    const Result<CommissioningReport> report = co_await std::move(gathering);
    voltage.dispose();
    if (report.is_err()) co_return failure(QStringLiteral("the board could not be read, no file written: ") + report.error());
    const Result<QByteArray> pdf = renderReportPdf(report.value());
    if (pdf.is_err()) co_return failure(QStringLiteral("the report could not be drawn, no file written: ") + pdf.error());
    const QString &path = o.positional.first();
    const auto written = FileRepository::writeAtomically(path, pdf.value());
    if (written.is_err()) co_return failure(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    author.save();
    // A copy that cannot be kept is logged; the report is written all the same.
    keepCopyOfSaved(reportCopyFacts(report.value()), reportCopyName, QStringLiteral("pdf"), pdf.value(), QFileInfo(path).absoluteFilePath());
    co_return 0;
}

constexpr Command kCommands[] = {
    {.name = "report",
     .check = [](const Options &o) { return firstError({csvMisplaced(o), fileMissing(o, QStringLiteral("report")), dryRunMisplaced(o)}); },
     .needs = Needs::link,
     .prepare = readReportSession,
     .run = writeReport,
     .drawsText = true},
};

} // namespace

std::span<const Command> reportCommands() { return kCommands; }

} // namespace orvato::cli
