/*
 * Shows Qt Quick file dialogs created at run time and turns the answer into a local path or an
 * error text. Both public requests build a property map and await ask(), which creates the dialog,
 * waits for it to close and remembers the chosen folder. Saving adds one step, typedPathMeant(),
 * which may replace the path. The remembered folder decides where the next dialog opens.
 */
#include "service/quick/quick_file_dialogs.h"

#include "utils/logging.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <QCoro/QCoroSignal>

namespace orvato {

namespace {

// Turns the dialog's two outcomes into one signal that can be awaited.
class Outcome : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void done(bool accepted);
public slots:
    void accept() { emit done(true); }
    void reject() { emit done(false); }
};

} // namespace

QString pickedLocalPath(const QUrl &picked) {
    if (picked.isLocalFile()) return picked.toLocalFile();
    // The whole text: a '#' or '?' in a typed name is part of the name, not of a URL.
    const QString bare = picked.toString();
    // An absolute path without scheme or host is taken as a file, so "/tmp/a#b.dat" keeps its '#'.
    // Anything else that is not a local file gives the empty string, which ask() reports as an
    // error.
    if (picked.scheme().isEmpty() && picked.host().isEmpty() && QDir::isAbsolutePath(bare)) return QDir::cleanPath(bare);
    return {};
}

QString typedPathMeant(const QString &picked, const QString &folder) {
    const QString base = QDir::cleanPath(folder);
    // Only a path lying under the folder can have been glued to it. The added slash keeps "/a/bc"
    // from matching the folder "/a/b".
    if (base.isEmpty() || base == QStringLiteral("/") || !picked.startsWith(base + QLatin1Char('/'))) return picked;
    const QString typed = picked.mid(base.size());
    // For folder "/a" and picked "/a/b/c.dat", an existing "/a/b" keeps the picked path. If it is
    // missing and "/b" exists, the answer is "/b/c.dat". Only the parent folders are tested,
    // because a file about to be saved need not exist.
    if (QFileInfo(QFileInfo(picked).absolutePath()).isDir()) return picked;
    return QFileInfo(QFileInfo(typed).absolutePath()).isDir() ? typed : picked;
}

namespace {
const QString kLastFolderKey = QStringLiteral("dialogs/lastFolder");
} // namespace

QString QuickFileDialogs::startFolder() const {
    QString last = _lastFolder;
    // The settings are consulted only until a folder has been remembered in this run.
    if (last.isEmpty()) last = QSettings(QStringLiteral("Orvato"), QStringLiteral("Orvato")).value(kLastFolderKey).toString();
    // The remembered folder may have been deleted or unmounted since, so it must still exist to be
    // used.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    // A fresh account may have no documents folder yet: a dialog pointed at a
    // missing folder shows its name over another folder's files.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath() also succeeds when the folder is already there; home is the fallback when it cannot
    // be created.
    if (QDir().mkpath(documents)) return documents;
    return QDir::homePath();
}

namespace {
// For "dat" this gives "DAT files (*.dat)".
QString filterFor(const QString &extension) { return extension.toUpper() + QStringLiteral(" files (*.") + extension + QLatin1Char(')'); }
} // namespace

QCoro::Task<Result<QString>> QuickFileDialogs::askSavePath(QString suggestedName, QString extension) {
    const QString folder = startFolder();
    QVariantMap properties{{QStringLiteral("fileMode"), 2 /* FileDialog.SaveFile */},
                           {QStringLiteral("title"), QStringLiteral("Save as")},
                           {QStringLiteral("acceptLabel"), QStringLiteral("Save")},
                           {QStringLiteral("rejectLabel"), QStringLiteral("Cancel")},
                           {QStringLiteral("nameFilters"), QStringList{filterFor(extension)}},
                           {QStringLiteral("defaultSuffix"), extension},
                           {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
                           {QStringLiteral("selectedFile"), QUrl::fromLocalFile(folder + QLatin1Char('/') + suggestedName)}};
    auto asking = ask(properties);
    const Result<QString> picked = co_await std::move(asking);
    if (picked.is_err()) co_return picked;
    const QString meant = typedPathMeant(picked.value(), folder);
    if (meant != picked.value()) {
        logTagged(lcUi, QStringLiteral("QuickFileDialogs"), QStringLiteral("the name typed was an absolute path: ") + meant);
        // ask() has already remembered the glued path's folder, which does not exist. Without this
        // second call the next dialog would fall back to the documents folder.
        remember(meant);
    }
    co_return Result<QString>::ok(meant);
}

void QuickFileDialogs::remember(const QString &path) {
    // Kept in memory for this run and in the settings for the next one.
    _lastFolder = QFileInfo(path).absolutePath();
    QSettings(QStringLiteral("Orvato"), QStringLiteral("Orvato")).setValue(kLastFolderKey, _lastFolder);
}

QCoro::Task<Result<QString>> QuickFileDialogs::askOpenPath(QString title, QString extension) {
    QVariantMap properties{{QStringLiteral("fileMode"), 0 /* FileDialog.OpenFile */},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("acceptLabel"), QStringLiteral("Load")},
                           {QStringLiteral("rejectLabel"), QStringLiteral("Cancel")},
                           {QStringLiteral("nameFilters"), QStringList{filterFor(extension), QStringLiteral("All files (*)")}},
                           {QStringLiteral("currentFolder"), QUrl::fromLocalFile(startFolder())}};
    auto asking = ask(properties);
    co_return co_await std::move(asking);
}

QCoro::Task<Result<QString>> QuickFileDialogs::ask(QVariantMap properties) {
    // The engine is held by a QPointer, so this also covers one destroyed since construction.
    if (!_engine) co_return Result<QString>::err(QStringLiteral("No window to show the dialog"));
    QQmlComponent component(_engine);
    component.setData("import QtQuick.Dialogs\nFileDialog {}\n", QUrl());
    // The unique_ptr keeps the dialog alive across the await below and deletes it on every way
    // out.
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
    if (!dialog) co_return Result<QString>::err(QStringLiteral("The file dialog cannot be shown: ") + component.errorString());
    if (_parent) dialog->setProperty("parentWindow", QVariant::fromValue(_parent.data()));
    // Being a child of the dialog, it is deleted together with it.
    Outcome *outcome = new Outcome(dialog.get());
    // The dialog's type is known only to QML, so its signals are connected by name. A misspelt
    // name would fail at run time, not at compile time, and the await would never be answered.
    QObject::connect(dialog.get(), SIGNAL(accepted()), outcome, SLOT(accept()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), outcome, SLOT(reject()));
    // A QPointer, so openDialog() returns null again once the dialog is deleted.
    _open = dialog.get();
    QMetaObject::invokeMethod(dialog.get(), "open");
    auto answer = qCoro(outcome, &Outcome::done);
    const std::optional<bool> accepted = co_await std::move(answer);
    // A wait that ends without a value counts as a cancel. The shared noFileSelected text lets
    // callers recognise it.
    if (!accepted.value_or(false)) co_return Result<QString>::err(noFileSelected);
    const QUrl selected = dialog->property("selectedFile").toUrl();
    const QString picked = pickedLocalPath(selected);
    // Accepted but naming no file here: a failure to tell, not a cancel.
    if (picked.isEmpty()) co_return Result<QString>::err(QStringLiteral("The dialog named no local file: ") + selected.toString());
    remember(picked);
    co_return Result<QString>::ok(picked);
}

QCoro::Task<void> FolderShareSheet::share(QString path, QString title) {
    // No share sheet here: show where the file went.
    logTagged(lcUi, QStringLiteral("FolderShareSheet"), title + QStringLiteral(": ") + path);
    // Opens the folder holding the file, not the file itself, and completes without waiting for
    // the file manager.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    co_return;
}

} // namespace orvato

#include "quick_file_dialogs.moc"
