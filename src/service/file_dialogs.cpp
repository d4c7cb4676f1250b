/*
 * Saves bytes to a file for the user, with an optional second copy for the archive.
 * saveAndShareFile, saveShareAndKeep and saveAndShare all end in saveShareKeeping, which on a
 * desktop asks for a path and writes there, and otherwise writes into the storage folder and opens
 * the share sheet. File work goes through offUiThread while the coroutine waits. The user's file
 * comes first and the archive copy only once that is written, so a failed copy is reported beside
 * a successful save, not as an error.
 */
#include "service/file_dialogs.h"

#include "fleet/fleet_service.h"
#include "repository/archive_copies.h"
#include "utils/clock.h"
#include "utils/files.h"
#include "utils/logging.h"
#include "utils/off_ui_thread.h"
#include "utils/service_registry.h"

namespace orvato {

// The time has hyphens too, since Windows allows no colon in a file name. This stamp is local
// time, while the archive's file names use UTC.
QString exportStamp(const Clock &clock) { return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")); }

QCoro::Task<Result<QString>> saveFileDialog(FileDialogs &dialogs, const Clock &clock, QString name, QString extension) {
    auto asking = dialogs.askSavePath(safeFileNamePart(name) + QLatin1Char('_') + exportStamp(clock) + QLatin1Char('.') + extension, extension);
    const Result<QString> picked = co_await std::move(asking);
    // The dialog's error goes on unchanged, because saveShareKeeping compares its text with
    // noFileSelected to tell a cancel from a failure.
    if (picked.is_err()) co_return picked;
    QString path = picked.value();
    if (!path.endsWith(extension)) path += QLatin1Char('.') + extension;
    co_return Result<QString>::ok(path);
}

QCoro::Task<Result<QString>> importFileDialog(FileDialogs &dialogs) {
    auto asking = dialogs.askOpenPath(QStringLiteral("Please select a settings file to load"), QStringLiteral("dat"));
    co_return co_await std::move(asking);
}

namespace {

struct Keeping {
    StoredCopyFacts facts;
    QString name;
};

// The copy, off the UI thread, of data just written at path; the reason it could not be kept.
QCoro::Task<QString> keepCopy(std::optional<Keeping> keeping, QString extension, QByteArray data, QString path) {
    // An empty text means either that the copy was kept or that none was asked for.
    if (!keeping) co_return QString();
    auto copying = offUiThread([keeping = *keeping, extension, data, path] { return keepCopyOfSaved(keeping.facts, keeping.name, extension, data, path); });
    const std::optional<QString> failed = co_await std::move(copying);
    co_return failed.value_or(QString());
}

QCoro::Task<Result<KeptSave>> saveShareKeeping(ServiceRegistry &registry, QString name, QString extension, QByteArray data, std::optional<Keeping> keeping) {
    const Clock &clock = registry.get<Clock>();
    SavedFiles *announcer = registry.contains<SavedFiles>() ? &registry.get<SavedFiles>() : nullptr;
    if (registry.get<FormFactor>().desktop) {
        auto asking = saveFileDialog(registry.get<FileDialogs>(), clock, name, extension);
        const Result<QString> path = co_await std::move(asking);
        if (path.is_err() && path.error() == noFileSelected) {
            // Cancelled: no file, nothing to tell the user, and no error line.
            qCInfo(lcUi) << "save cancelled:" << name;
            co_return Result<KeptSave>::ok(KeptSave{});
        }
        if (path.is_err()) co_return Result<KeptSave>::err(path.error()); // the dialog itself failed
        auto writing = offUiThread([path = path.value(), data] { return writeFileAtomically(path, data); });
        const auto written = co_await std::move(writing);
        if (written.is_err()) co_return Result<KeptSave>::err(written.error());
        auto copying = keepCopy(std::move(keeping), extension, data, path.value());
        const QString copyError = co_await std::move(copying);
        if (announcer) announcer->announce(path.value(), copyError);
        co_return Result<KeptSave>::ok(KeptSave{true, copyError});
    }
    // The name may be a board's or a file's: it must not lead out of the folder.
    auto writing = offUiThread([name = safeFileNamePart(name) + QLatin1Char('_') + exportStamp(clock), extension, data] {
        // This name is the stamped one, built in the capture before the work is handed over, so
        // the worker does not touch the clock: Report becomes, say, Report_2026-12-18_10-45-01.
        // The outer name stays plain and serves as the share sheet's title.
        return writeIntoStorageFolder(name, extension, data);
    });
    const auto written = co_await std::move(writing);
    if (written.is_err()) co_return Result<KeptSave>::err(written.error());
    auto copying = keepCopy(std::move(keeping), extension, data, written.value());
    const QString copyError = co_await std::move(copying);
    // The share sheet shows the file itself; only a copy not kept is news.
    if (announcer && !copyError.isEmpty()) announcer->announce(written.value(), copyError);
    auto sharing = registry.get<ShareSheet>().share(written.value(), name);
    co_await std::move(sharing);
    co_return Result<KeptSave>::ok(KeptSave{true, copyError});
}

} // namespace

QCoro::Task<Result<bool>> saveAndShareFile(ServiceRegistry &registry, QString name, QString extension, QByteArray data) {
    auto saving = saveShareKeeping(registry, std::move(name), std::move(extension), std::move(data), std::nullopt);
    const Result<KeptSave> saved = co_await std::move(saving);
    // A cancelled dialog arrives as a success with written false, so the caller gets false rather
    // than an error.
    co_return saved.map([](const KeptSave &s) { return s.written; });
}

QCoro::Task<Result<KeptSave>> saveShareAndKeep(ServiceRegistry &registry, QString name, QString extension, QByteArray data, StoredCopyFacts facts,
                                              QString copyName) {
    auto saving = saveShareKeeping(registry, std::move(name), std::move(extension), std::move(data), Keeping{std::move(facts), std::move(copyName)});
    // The test below needs written as well as copyError: a cancelled save also has an empty
    // copyError, yet put nothing in the archive. An error, a cancel, a copy not kept or a registry
    // without FleetService skips the push, and saved is returned unchanged either way.
    Result<KeptSave> saved = co_await std::move(saving);
    // A copy kept is an item for the company's fleet.
    if (saved.is_ok() && saved.value().written && saved.value().copyError.isEmpty() && registry.contains<FleetService>())
        registry.get<FleetService>().pushSoon();
    co_return saved;
}

QCoro::Task<Result<Unit>> saveAndShare(ServiceRegistry &registry, QString name, QString extension, QByteArray data) {
    auto saving = saveAndShareFile(registry, std::move(name), std::move(extension), std::move(data));
    const Result<bool> saved = co_await std::move(saving);
    // Only the error is looked at, so a cancelled dialog and a written file look the same to the
    // caller.
    if (saved.is_err()) co_return Result<Unit>::err(saved.error());
    co_return Result<Unit>::ok(Unit{});
}

} // namespace orvato
