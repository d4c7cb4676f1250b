/*
 * Offers the sessions a commissioning report can include and makes the report as a PDF. create()
 * reads the chosen session, gathers the report, renders it and then offers it for saving, in two
 * launched tasks: makeReport(), and the save started from its callback. The state's running flag
 * is set at the start and cleared at each end, failure or success, and blocks a second report in
 * between. The page picks a session by its index in sessions(), so the order of _sessions matters.
 */
#include "pages/report/commissioning_report_cubit.h"

#include "model/session_filter.h"
#include "report/commissioning_report.h"
#include "report/report_pdf.h"
#include "repository/archive_copies.h"
#include "repository/board_repository.h"
#include "repository/current_session_repository.h"
#include "repository/session_repository.h"
#include "service/file_dialogs.h"
#include "utils/logging.h"

#include <QPointer>

namespace orvato {

namespace {

// What makeReport() hands to the saving step, so that the report itself need not outlive the
// rendering.
struct MadeReport {
    QString name;
    QByteArray pdf;
    StoredCopyFacts facts; // of its copy in the archive
};

// The chosen stored session is read first: a file that cannot be read stops
// the report before the board is touched.
QCoro::Task<Result<MadeReport>> makeReport(ServiceRegistry &registry, ReportRequest request, std::optional<QString> storedSession, ReportProgress progress) {
    // The request, the session's path and the progress callback are taken by value and so live in
    // the coroutine across its waits. The registry is a reference and must outlive it. Any step
    // that fails ends the coroutine with its error, and the later steps do not run.
    if (storedSession) {
        auto loading = SessionRepository::load(*storedSession);
        const Result<Session> loaded = co_await std::move(loading);
        if (loaded.is_err()) co_return Result<MadeReport>::err(QStringLiteral("The session could not be read: ") + loaded.error());
        request.session = loaded.value();
    }
    auto gathering = gatherReport(registry, std::move(request), std::move(progress));
    const Result<CommissioningReport> report = co_await std::move(gathering);
    if (report.is_err()) co_return Result<MadeReport>::err(report.error());
    const Result<QByteArray> pdf = renderReportPdf(report.value());
    if (pdf.is_err()) co_return Result<MadeReport>::err(pdf.error());
    co_return Result<MadeReport>::ok(MadeReport{reportFileName(report.value()), pdf.value(), reportCopyFacts(report.value())});
}

} // namespace

CommissioningReportCubit::CommissioningReportCubit(QObject *parent) : CommissioningReportCubit(*ServiceRegistry::global(), parent) {}

CommissioningReportCubit::CommissioningReportCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    const ReportAuthor author = ReportAuthor::load();
    _technician = author.technician;
    // The current session, when there is one, comes first and so has index 0; "No session"
    // follows.
    if (service<CurrentSessionRepository>().isActiveSession()) _sessions << SessionChoice{QStringLiteral("Current session"), SessionChoice::Kind::current, {}};
    _sessions << SessionChoice{QStringLiteral("No session"), SessionChoice::Kind::none, {}};
    _listSessions();
}

// Same order as _sessions: the position of a name here is the index create() expects.
QStringList CommissioningReportCubit::sessions() const {
    QStringList names;
    for (const SessionChoice &c : _sessions) names << c.name;
    return names;
}

void CommissioningReportCubit::_listSessions() {
    // The file being recorded is the current session, not a stored one.
    QString recording;
    // Stays empty when nothing is recorded, and then no path is compared below.
    if (service<CurrentSessionRepository>().isActiveSession()) recording = SessionRepository::sessionPath(*service<SessionProvider>().session());
    // Only this board's sessions go into its report.
    const auto board = service<BoardRepository>().checkedBoard();
    // With no board the name is empty. A summary without a board name is still left out then,
    // because an empty optional differs from an empty string.
    const QString boardName = board ? Session::boardNameOf(board->number) : QString();
    // The list arrives after construction. Stored sessions are added behind the fixed entries, so
    // an index chosen before keeps its meaning. On failure just the fixed entries remain.
    launch(SessionRepository::listAllSorted(), [this, recording, boardName](const Result<QList<SessionSummary>> &listed) {
        if (listed.is_err()) {
            logError(lcSession, listed.error());
            return;
        }
        for (const SessionSummary &summary : listed.value()) {
            if (!recording.isEmpty() && SessionRepository::samePath(summary.path, recording)) continue;
            if (summary.boardName != boardName) continue;
            _sessions << SessionChoice{tileDateText(summary.time()) + QStringLiteral(" \u00b7 ") + summary.boardName.value_or(QString()),
                                       SessionChoice::Kind::stored, summary.path};
        }
        emit sessionsChanged();
    });
}

void CommissioningReportCubit::create(const QString &technician, const QString &notes, int session) {
    if (state().running) return;
    const ReportAuthor author{technician.trimmed()};
    // Saved before the work begins, so the name is remembered even when the report fails.
    author.save();
    _technician = author.technician;
    // An index outside the list gives a default SessionChoice instead of reading past the end.
    const SessionChoice choice = _sessions.value(session, SessionChoice{});
    ReportRequest request{author.technician, notes.trimmed(), std::nullopt};
    std::optional<QString> stored;
    // The current session as it stands now; the recorder goes on appending to its own.
    if (choice.kind == SessionChoice::Kind::current) request.session = *service<SessionProvider>().session();
    if (choice.kind == SessionChoice::Kind::stored) stored = choice.path;
    _state.publish(CommissioningReportState{true, QString(), false});
    // The progress callback travels with makeReport() and may be called when this object is gone;
    // the pointer is null by then and the text is dropped.
    QPointer<CommissioningReportCubit> self(this);
    ReportProgress progress = [self](const QString &text) {
        if (self) self->_state.update([&](CommissioningReportState &s) { s.message = text; });
    };
    // Shared by both stages. The callbacks capture it by value, as they run after create() has
    // returned.
    auto fail = [this](const QString &error) {
        logError(lcUi, error);
        _state.update([&](CommissioningReportState &s) {
            s.running = false;
            s.failed = true;
            s.message = QStringLiteral("Report error: ") + error;
        });
    };
    launch(makeReport(registry(), std::move(request), stored, std::move(progress)), [this, fail](const Result<MadeReport> &made) {
        if (made.is_err()) {
            fail(made.error());
            return;
        }
        // running stays true while saving, so another report cannot start until the save has
        // ended.
        _state.update([](CommissioningReportState &s) { s.message = QStringLiteral("Saving the report"); });
        // Offered for saving only while the dialog is still open.
        const MadeReport &report = made.value();
        launch(saveShareAndKeep(registry(), report.name, QStringLiteral("pdf"), report.pdf, report.facts, reportCopyName), [this, fail](const Result<KeptSave> &saved) {
            if (saved.is_err()) {
                fail(saved.error());
                return;
            }
            // A save dialog closed without a file leaves nothing done to announce;
            // a copy not kept leaves the report saved all the same.
            const KeptSave kept = saved.value();
            _state.update([&kept](CommissioningReportState &s) {
                s.running = false;
                // Three endings: nothing written clears the message, a file with its copy reports
                // success, and a file whose copy failed names that error. None of them counts as a
                // failed report.
                s.message = !kept.written ? QString() : kept.copyError.isEmpty() ? QStringLiteral("Done successfully.") : copyNotKeptText(kept.copyError);
            });
        });
    });
}

} // namespace orvato
