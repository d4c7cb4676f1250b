/*
 * Runs the page's save and load of a dump as coroutines over the shared DumpLog, whose messages
 * and phase changes this view model copies into its own state. A save hands a store callback to
 * saveDump; a load goes from file dialog to file text to loadDumpOnBoard, which is given a
 * callback for the technician's answer. That callback parks the load on a Decision shared with the
 * view model through _pending. Confirming, cancelling, closing, a newer question or the view
 * model's destruction resolves it, and the load then resumes from the event loop.
 */
#include "pages/settings/dump/dump_setting_view_model.h"

#include "repository/archive_copies.h"
#include "service/file_dialogs.h"
#include "utils/files.h"
#include "utils/logging.h"
#include "utils/off_ui_thread.h"

#include <QCoreApplication>

namespace orvato {

namespace {

// The file, and its copy in the archive once the file is written.
QCoro::Task<Result<bool>> storeDumpText(ServiceRegistry &registry, QString text, std::shared_ptr<KeptSave> outcome) {
    qCDebug(lcUi) << "dump and share call";
    auto saving = saveShareAndKeep(registry, settingsFileCopyName, QStringLiteral("dat"), text.toUtf8(), settingsFileFacts(registry, text), settingsFileCopyName);
    const Result<KeptSave> saved = co_await std::move(saving);
    if (saved.is_err()) co_return Result<bool>::err(saved.error());
    *outcome = saved.value();
    // The caller gets only the written flag here; the whole KeptSave, copy error included, travels
    // through outcome.
    co_return Result<bool>::ok(saved.value().written);
}

// StoreDump can return no more than a bool, so the callback and this coroutine share one KeptSave.
// It keeps its default values if saveDump succeeds without calling the callback. The registry is
// captured by reference and must outlive the task.
QCoro::Task<Result<KeptSave>> saveDumpFile(ServiceRegistry &registry) {
    auto outcome = std::make_shared<KeptSave>();
    StoreDump store = [&registry, outcome](QString text) { return storeDumpText(registry, std::move(text), outcome); };
    auto saving = saveDump(registry, std::move(store));
    const Result<bool> saved = co_await std::move(saving);
    if (saved.is_err()) co_return Result<KeptSave>::err(saved.error());
    co_return Result<KeptSave>::ok(*outcome);
}

// The file the technician picks, read off the UI thread, then checked and loaded.
QCoro::Task<Result<DumpLoadOutcome>> loadPickedFile(ServiceRegistry &registry, ConfirmDumpLoad confirm) {
    using R = Result<DumpLoadOutcome>;
    auto asking = importFileDialog(registry.get<FileDialogs>());
    const Result<QString> path = co_await std::move(asking);
    // A dialog closed without a choice ends here too, as the error noFileSelected that load()
    // tells apart.
    if (path.is_err()) co_return R::err(path.error());
    // The worker gets its own copy of the path. Bytes that are not valid UTF-8 become replacement
    // characters, not an error, so such a file still goes on to loadDumpOnBoard.
    auto reading = offUiThread([path = path.value()] { return readFile(path).map([](const QByteArray &data) { return QString::fromUtf8(data); }); });
    const Result<QString> text = co_await std::move(reading);
    if (text.is_err()) co_return R::err(text.error());
    auto loading = loadDumpOnBoard(registry, text.value(), registry.get<DumpLog>(), std::move(confirm));
    co_return co_await std::move(loading);
}

DumpSettingViewModel::Phase pagePhase(DumpLog::Phase phase) {
    switch (phase) {
    case DumpLog::Phase::idle: return DumpSettingViewModel::Idle;
    case DumpLog::Phase::dumping: return DumpSettingViewModel::Dumping;
    case DumpLog::Phase::loading: return DumpSettingViewModel::Loading;
    case DumpLog::Phase::confirming: return DumpSettingViewModel::Confirming;
    }
    return DumpSettingViewModel::Idle;
}

} // namespace

// The first answer stands and later calls change nothing. With no waiter yet, the answer is just
// stored and await_ready lets the coroutine go on without suspending.
void DumpSettingViewModel::Decision::resolve(bool confirmed) {
    if (answer) return;
    answer = confirmed;
    // Never resumed inside the caller: a click handler or a dying view model.
    if (auto h = std::exchange(waiter, nullptr)) QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

DumpSettingViewModel::DumpSettingViewModel(QObject *parent) : DumpSettingViewModel(*ServiceRegistry::global(), parent) {}

DumpSettingViewModel::DumpSettingViewModel(ServiceRegistry &registry, QObject *parent) : ViewModel(registry, parent) {
    DumpLog &log = service<DumpLog>();
    _listening = connect(&log, &DumpLog::message, this, [this](const QString &text) { updateViewWith([&] { _message = text; }); });
    // A page opened while a dump or load runs follows it too.
    _phase = pagePhase(log.phase());
    _following = connect(&log, &DumpLog::phaseChanged, this, [this](DumpLog::Phase phase) { updateViewWith([&] { _phase = pagePhase(phase); }); });
    updateView();
}

// The lambdas write to members that are destroyed before the QObject base would drop its
// connections, so both are cut first. A load still waiting is then answered with no, otherwise its
// coroutine would stay suspended.
DumpSettingViewModel::~DumpSettingViewModel() {
    QObject::disconnect(_listening);
    QObject::disconnect(_following);
    if (_pending) std::exchange(_pending, nullptr)->resolve(false);
}

void DumpSettingViewModel::_showStatus(const QString &text) {
    updateViewWith([&] { _message = text; });
}

QCoro::Task<Result<KeptSave>> DumpSettingViewModel::dump() {
    updateViewWith([&] { _failures.clear(); });
    return follow(saveDumpFile(registry()), [this](const Result<KeptSave> &saved) {
        // A board that could not be read is already on the status line; a file that could not be written is not.
        if (saved.is_err() && _message != DumpLog::errorReadingTheBoard) _showStatus(QStringLiteral("Save error: ") + saved.error());
        // The file is saved all the same.
        if (saved.is_ok() && !saved.value().copyError.isEmpty()) _showStatus(copyNotKeptText(saved.value().copyError));
    });
}

QCoro::Task<Result<DumpLoadOutcome>> DumpSettingViewModel::load() {
    updateViewWith([&] { _failures.clear(); });
    // The question comes only after the dialog and the file read, when the page may be gone; the
    // QPointer is null by then and askTechnician answers false.
    ConfirmDumpLoad confirm = [self = QPointer<DumpSettingViewModel>(this)](DumpLoadPlan plan) { return askTechnician(self, std::move(plan)); };
    return follow(loadPickedFile(registry(), std::move(confirm)), [this](const Result<DumpLoadOutcome> &loaded) {
        if (loaded.is_err()) {
            // Closing the dialog is no failure; anything else is said.
            if (loaded.error() != noFileSelected) {
                logError(lcUi, loaded.error());
                _showStatus(QStringLiteral("Load error: ") + loaded.error());
            }
            return;
        }
        // A load can succeed as a whole and still have registers that failed: address 40 with
        // reason "no answer" gives "Register 40: no answer". Without failures the list stays
        // empty.
        QStringList failures;
        for (const DumpWriteFailure &f : loaded.value().failures) failures << QStringLiteral("Register %1: %2").arg(f.address).arg(f.reason);
        updateViewWith([&] { _failures = failures; });
    });
}

// Static, with self and plan kept in the coroutine's frame: nothing touches the view model after
// _showPlan, so it may die during the wait.
QCoro::Task<bool> DumpSettingViewModel::askTechnician(QPointer<DumpSettingViewModel> self, DumpLoadPlan plan) {
    if (!self) co_return false;
    auto decision = std::make_shared<Decision>();
    self->_showPlan(plan, decision);
    struct Awaiter {
        Decision *decision;
        bool await_ready() const noexcept { return decision->answer.has_value(); }
        void await_suspend(std::coroutine_handle<> h) const noexcept { decision->waiter = h; }
        bool await_resume() const noexcept { return *decision->answer; }
    };
    // The raw pointer stays valid because this frame holds its own shared_ptr to the Decision,
    // even after _pending lets go.
    co_return co_await Awaiter{decision.get()};
}

void DumpSettingViewModel::_showPlan(const DumpLoadPlan &plan, std::shared_ptr<Decision> decision) {
    if (_pending) _pending->resolve(false); // one question at a time
    QList<QVariantList> rows;
    for (const DumpChange &c : plan.changes) rows << QVariantList{c.address, c.description, c.boardText(), c.fileText()};
    _changes.setRows(rows);
    // The rows are already set when _pending turns awaitingConfirmation true. With 120 unchanged
    // and 3 read-only the summary is "Already as in the file: 120 · Read-only, not written: 3";
    // with 0 read-only the second part is left out.
    updateViewWith([&] {
        _pending = std::move(decision);
        _summary = QStringLiteral("Already as in the file: %1").arg(plan.unchanged);
        if (plan.readOnly > 0) _summary += QStringLiteral(" \u00b7 Read-only, not written: %1").arg(plan.readOnly);
    });
}

void DumpSettingViewModel::_answer(bool confirmed) {
    if (!_pending) return;
    // _pending is emptied before any signal goes out, so a second answer given from a handler
    // finds no question and returns.
    auto decision = std::exchange(_pending, nullptr);
    _changes.setRows({});
    updateViewWith([&] { _summary.clear(); });
    decision->resolve(confirmed);
}

} // namespace orvato
