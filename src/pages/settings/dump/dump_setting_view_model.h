// "SAVE / LOAD SETTINGS": saves every dumpable register of the board as a dump
// file, and loads such a file after showing the technician what it would
// change. Shows the last text of the dump log, or why a load could not start.
// UI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <memory>
#include <optional>

#include "functional_programming_utils/result.h"
#include "pages/rows_model.h"
#include "pages/view_model.h"
#include "repository/board_dump.h"
#include "service/file_dialogs.h"

namespace orvato {

class DumpSettingViewModel : public orvato::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The status line: the last dump log text, a load's or save's failure, or
    // a save whose copy in the archive could not be written.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // What the dump or load running does, whichever page started it; both
    // buttons are enabled only when Idle.
    Q_PROPERTY(orvato::DumpSettingViewModel::Phase phase READ phase NOTIFY stateChanged)
    // A load has read the board and waits for confirmLoad() or cancelLoad().
    Q_PROPERTY(bool awaitingConfirmation READ awaitingConfirmation NOTIFY stateChanged)
    // The rows the load would change: roles "address", "description",
    // "boardValue" and "fileValue" (decoded by the register's data type).
    Q_PROPERTY(orvato::RowsModel *changes READ changes CONSTANT)
    // How many rows stay and are read-only, while awaiting confirmation.
    Q_PROPERTY(QString summary READ summary NOTIFY stateChanged)
    // After a load with errors: one text per register that was not loaded.
    Q_PROPERTY(QStringList failures READ failures NOTIFY stateChanged)

public:
    // Dumping: the board is read for a save. Loading: a load compares or
    // writes. Confirming: a load waits for the technician's answer.
    enum Phase { Idle, Dumping, Loading, Confirming };
    Q_ENUM(Phase)

    explicit DumpSettingViewModel(QObject *parent = nullptr);
    DumpSettingViewModel(ServiceRegistry &registry, QObject *parent);
    ~DumpSettingViewModel() override;

    const QString &message() const { return _message; }
    Phase phase() const { return _phase; }
    bool awaitingConfirmation() const { return _pending != nullptr; }
    RowsModel *changes() { return &_changes; }
    const QString &summary() const { return _summary; }
    const QStringList &failures() const { return _failures; }

    // Reads the board and offers the file for saving or sharing; a file
    // written is kept in the archive too.
    QCoro::Task<Result<KeptSave>> dump();
    Q_INVOKABLE void save() { launch(dump()); }
    // Loads a file the technician picks, once confirmed; ends with its outcome.
    QCoro::Task<Result<DumpLoadOutcome>> load();
    // The same from the page; returns at once.
    Q_INVOKABLE void loadDump() { launch(load()); }
    Q_INVOKABLE void confirmLoad() { _answer(true); }
    Q_INVOKABLE void cancelLoad() { _answer(false); }
    // A load waiting for an answer writes nothing once its view is gone.
    void close() override { _answer(false); }

    // The answer a load waits for; resumes it from the event loop.
    struct Decision {
        std::optional<bool> answer;
        std::coroutine_handle<> waiter;
        void resolve(bool confirmed);
    };

private:
    static QCoro::Task<bool> askTechnician(QPointer<DumpSettingViewModel> self, DumpLoadPlan plan);
    void _showPlan(const DumpLoadPlan &plan, std::shared_ptr<Decision> decision);
    void _answer(bool confirmed);
    void _showStatus(const QString &text);

    QString _message;
    Phase _phase = Idle;
    QString _summary;
    QStringList _failures;
    std::shared_ptr<Decision> _pending;
    RowsModel _changes{{"address", "description", "boardValue", "fileValue"}};
    QMetaObject::Connection _listening;
    QMetaObject::Connection _following;
};

} // namespace orvato
