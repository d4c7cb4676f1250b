#include "service/quick/quick_file_dialogs.h"

#include "utils/logging.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QQmlComponent>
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

QCoro::Task<Result<QString>> QuickFileDialogs::askSavePath(QString suggestedName, QString extension) {
    // Exports start in the user's documents.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVariantMap properties{{QStringLiteral("fileMode"), 2 /* FileDialog.SaveFile */},
                           {QStringLiteral("title"), QStringLiteral("Save as")},
                           {QStringLiteral("nameFilters"), QStringList{extension.toUpper() + QStringLiteral(" files (*.") + extension + QLatin1Char(')')}},
                           {QStringLiteral("defaultSuffix"), extension},
                           {QStringLiteral("currentFolder"), QUrl::fromLocalFile(folder)},
                           {QStringLiteral("selectedFile"), QUrl::fromLocalFile(folder + QLatin1Char('/') + suggestedName)}};
    auto asking = ask(properties);
    co_return co_await std::move(asking);
}

QCoro::Task<Result<QString>> QuickFileDialogs::askOpenPath(QString title) {
    QVariantMap properties{{QStringLiteral("fileMode"), 0 /* FileDialog.OpenFile */}, {QStringLiteral("title"), title}};
    auto asking = ask(properties);
    co_return co_await std::move(asking);
}

QCoro::Task<Result<QString>> QuickFileDialogs::ask(QVariantMap properties) {
    if (!_engine) co_return Result<QString>::err(QStringLiteral("No window to show the dialog"));
    QQmlComponent component(_engine);
    component.setData("import QtQuick.Dialogs\nFileDialog {}\n", QUrl());
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
    if (!dialog) co_return Result<QString>::err(QStringLiteral("The file dialog cannot be shown: ") + component.errorString());
    if (_parent) dialog->setProperty("parentWindow", QVariant::fromValue(_parent.data()));
    Outcome *outcome = new Outcome(dialog.get());
    QObject::connect(dialog.get(), SIGNAL(accepted()), outcome, SLOT(accept()));
    QObject::connect(dialog.get(), SIGNAL(rejected()), outcome, SLOT(reject()));
    _open = dialog.get();
    QMetaObject::invokeMethod(dialog.get(), "open");
    auto answer = qCoro(outcome, &Outcome::done);
    const std::optional<bool> accepted = co_await std::move(answer);
    const QUrl picked = dialog->property("selectedFile").toUrl();
    if (!accepted.value_or(false) || !picked.isLocalFile()) co_return Result<QString>::err(noFileSelected);
    co_return Result<QString>::ok(picked.toLocalFile());
}

QCoro::Task<void> FolderShareSheet::share(QString path, QString title) {
    // No share sheet here: show where the file went.
    logTagged(lcUi, QStringLiteral("FolderShareSheet"), title + QStringLiteral(": ") + path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    co_return;
}

} // namespace orvato

#include "quick_file_dialogs.moc"
