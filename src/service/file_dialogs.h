// The system's save-file and open-file dialogs and the share sheet, as the
// engine needs them. The window supplies the real ones; tools and tests their
// own. UI thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "functional_programming_utils/result.h"
#include "repository/stored_copies.h"

namespace orvato {

class Clock;
class ServiceRegistry;

// What a dialog the user closed without picking a file answers.
inline const QString noFileSelected = QStringLiteral("No file selected");

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The path the user picked; an error text when the dialog was cancelled or failed.
    virtual QCoro::Task<Result<QString>> askSavePath(QString suggestedName, QString extension) = 0;
    // extension: the kind of file asked for ("dat"); the dialog lists those first.
    virtual QCoro::Task<Result<QString>> askOpenPath(QString title, QString extension) = 0;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Completes when the sheet has closed.
    virtual QCoro::Task<void> share(QString path, QString title) = 0;
};

// Where each file saved through a dialog went, for the window to say so
// ("Saved to ..."): every export passes through saveAndShareFile. copyError:
// not empty when the file is saved but the archive's copy of it is not.
class SavedFiles : public QObject {
    Q_OBJECT
public:
    void announce(const QString &path, const QString &copyError = {}) { emit saved(path, copyError); }
signals:
    void saved(const QString &path, const QString &copyError);
};

// Desktop variant (save dialog) or the narrow mobile one (storage folder + share sheet).
struct FormFactor {
    bool desktop = true;
};

// "yyyy-MM-dd_HH-mm-ss" of the clock's local time.
QString exportStamp(const Clock &clock);

// Suggests name_stamp.extension, name made safe (safeFileNamePart); a picked path without the extension gets it.
QCoro::Task<Result<QString>> saveFileDialog(FileDialogs &dialogs, const Clock &clock, QString name, QString extension);
QCoro::Task<Result<QString>> importFileDialog(FileDialogs &dialogs);

// Desktop: asks where to save and writes there; a cancelled dialog is a success
// without a file (false), a failed write is an error. Mobile: writes
// name_stamp.extension into the storage folder and opens the share sheet on it.
// True once a file is written. name may come from a board or a file: it is
// made safe before it becomes part of a file name.
QCoro::Task<Result<bool>> saveAndShareFile(ServiceRegistry &registry, QString name, QString extension, QByteArray data);
// What saveShareAndKeep did.
struct KeptSave {
    bool written = false; // false: the technician chose no file, and nothing is kept
    QString copyError;    // not empty: the file is saved, but the archive's copy of it could not be written
};
// saveAndShareFile, and once the file is written a copy of it in the local
// archive (repository/archive_copies.h) with facts, savedAs the path written,
// under copyName. A copy that cannot be written fails nothing: it is logged
// and announced with the save, on phones too.
QCoro::Task<Result<KeptSave>> saveShareAndKeep(ServiceRegistry &registry, QString name, QString extension, QByteArray data, StoredCopyFacts facts,
                                              QString copyName);
// The same, for callers with nothing to say about a file written.
QCoro::Task<Result<Unit>> saveAndShare(ServiceRegistry &registry, QString name, QString extension, QByteArray data);

} // namespace orvato
