// The save and open dialogs of the window (Qt Quick Dialogs, native where the
// platform has them) and a share step for platforms without a share sheet:
// the folder holding the file is shown in the file manager. UI thread.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QQmlEngine>
#include <QWindow>

#include "service/file_dialogs.h"

namespace orvato {

class QuickFileDialogs final : public FileDialogs {
public:
    // parent: the window the dialogs belong to (may be null).
    QuickFileDialogs(QQmlEngine *engine, QWindow *parent) : _engine(engine), _parent(parent) {}

    QCoro::Task<Result<QString>> askSavePath(QString suggestedName, QString extension) override;
    QCoro::Task<Result<QString>> askOpenPath(QString title, QString extension) override;

    // The dialog on screen, if any (tests answer it).
    QObject *openDialog() const { return _open; }

private:
    QCoro::Task<Result<QString>> ask(QVariantMap properties);
    // Where a dialog opens: the folder of the last file picked (remembered in
    // the program's settings file from one run to the next), else the
    // documents folder exports go to.
    QString startFolder() const;
    void remember(const QString &pickedPath);

    QString _lastFolder;

    QPointer<QQmlEngine> _engine;
    QPointer<QWindow> _parent;
    QPointer<QObject> _open;
};

// The local path of what a dialog answered; empty when it names no local file.
// Qt 6.4's own dialog answers a name typed into it as a bare absolute path
// without the "file:" scheme, which is a local file all the same.
QString pickedLocalPath(const QUrl &picked);

// What the technician meant by picked, the path a dialog shown in folder
// answered: an absolute path typed as the name comes back glued under the
// folder ("/home/t/Documents" + "/tmp/walk/report.pdf"). When the glued
// path's folder does not exist and the typed one's does, the typed path is
// the one meant; otherwise picked as it is.
QString typedPathMeant(const QString &picked, const QString &folder);

class FolderShareSheet final : public ShareSheet {
public:
    QCoro::Task<void> share(QString path, QString title) override;
};

} // namespace orvato
