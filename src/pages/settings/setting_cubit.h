// Base of the setting views that publish state records (voltage, stability,
// droop, over-excitation, soft start, frequency, autotuning). Every record has
// loading, loadError, modified and saveButtonState; the holder reads the board
// when it is made and again on retry(). UI thread.
//
// A view whose first read failed shows loadError and "Retry" and no Save: a
// setting is never written with a value that neither the board nor the
// technician gave.
#pragma once

#include <QDebug>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "pages/save_sequence.h"
#include "pages/state_holder.h"
#include "pages/settings/setting_steps.h"

namespace orvato {

// What every setting's record holds besides its own values.
struct SettingState {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(bool loading MEMBER loading CONSTANT)
    Q_PROPERTY(bool modified MEMBER modified CONSTANT)
    Q_PROPERTY(orvato::SaveButtonStates::Value saveButtonState MEMBER saveButtonState CONSTANT)
    Q_PROPERTY(QString loadError MEMBER loadError CONSTANT)
public:
    bool loading = true;   // the first reads have not finished
    bool modified = false; // changed since the last successful save
    SaveButtonState saveButtonState = SaveButtonState::READY;
    QString loadError; // why the board's values could not be read; empty once they were
    bool operator==(const SettingState &) const = default;
};

// The records of the views that ask before reconnecting a hardware trimmer.
struct HardwareQuestionState : orvato::SettingState {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(bool showHardwareSettingWarning MEMBER showHardwareSettingWarning CONSTANT)
public:
    bool showHardwareSettingWarning = false; // the hardware question is to be asked
    bool operator==(const HardwareQuestionState &) const = default;
};

class SettingCubit : public orvato::StateHolder {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using StateHolder::StateHolder;

    // Reads the board again (after a failed first read).
    Q_INVOKABLE virtual void retry() = 0;

protected:
    // Publishes loading, reads, then publishes either apply(state, values) or the failure.
    template <typename State, typename Values, typename Apply>
    void load(Published<State> &state, QCoro::Task<Expected<Values, QString>> reading, Apply apply) {
        state.update([](State &s) {
            s.loading = true;
            s.loadError.clear();
        });
        noteBoardRead();
        launch(std::move(reading), [&state, apply = std::move(apply)](const Expected<Values, QString> &values) {
            state.update([&](State &s) {
                s.loading = false;
                if (values.isSuccess())
                    apply(s, values.value());
                else
                    s.loadError = values.error();
            });
        });
    }
    // A change of the technician's: counts as modified even when it restores the value read.
    template <typename State, typename Change>
    static void edit(Published<State> &state, Change change) {
        state.update([&](State &s) {
            change(s);
            s.modified = true;
        });
    }
    // The hardware question comes first when the hardware trimmer is being
    // reconnected; otherwise save() runs at once. The flag is cleared and
    // raised again at every press, so every press asks.
    template <typename State>
    void saveWithWarnings(Published<State> &state, bool reconnectingHardware) {
        state.update([](State &s) { s.showHardwareSettingWarning = false; });
        if (_trimmerChanged && reconnectingHardware) {
            state.update([](State &s) { s.showHardwareSettingWarning = true; });
            return;
        }
        runSave(state, buildSaveSteps());
    }
    // LOADING, the steps in order (the first failure ends them), DONE or ERROR
    // for outcomeShown, READY. After a success the changes count as saved, unless the
    // technician changed something again while it ran; after a failure they
    // are still to be written.
    template <typename State>
    void runSave(Published<State> &state, QList<SaveStep> steps, std::chrono::milliseconds outcomeShown = std::chrono::seconds(2)) {
        const quint64 changesAtPress = _changes;
        runSaveOnce(std::move(steps), [this, &state, changesAtPress](SaveButtonState button, bool saved) {
            const bool allSaved = settleSave(saved, changesAtPress);
            state.update([&](State &s) {
                s.saveButtonState = button;
                if (allSaved) s.modified = false;
            });
        }, outcomeShown);
    }
    // One save at a time, from the press until READY again: a second press
    // meanwhile (a held key, a button still holding the focus under its
    // outcome) writes nothing. A failure after the view has gone, closed
    // while it saved, still reaches the technician.
    void runSaveOnce(QList<SaveStep> steps, std::function<void(SaveButtonState, bool)> show, std::chrono::milliseconds outcomeShown);
    // At a save's end: true when it succeeded and nothing was changed while it
    // ran, and then the changes count as saved.
    bool settleSave(bool saved, quint64 changesAtPress) {
        if (!saved || _changes != changesAtPress) return false;
        _trimmerChanged = false;
        _valueMoved = false;
        onSaved();
        return true;
    }
    quint64 changeCount() const { return _changes; }
    // The technician's own changes: only what they touched is written.
    void markTrimmerChanged() {
        _trimmerChanged = true;
        ++_changes;
    }
    void markValueMoved() {
        _valueMoved = true;
        ++_changes;
    }
    // The description named key among all, taken once: the setting of a holder
    // made by QML cannot change after its read. An unknown key is a programming error.
    template <typename Setting>
    void takeSetting(const Setting *&current, const QList<const Setting *> &all, const QString &key) {
        if (current) {
            if (key != current->key) qWarning().noquote() << metaObject()->className() << "the setting cannot change after the read";
            return;
        }
        for (const Setting *setting : all)
            if (setting->key == key) {
                current = setting;
                emit stateChanged();
                return;
            }
        qFatal("%s: unknown setting %s", metaObject()->className(), qPrintable(key));
    }
    // The view's writes, in order, with the values shown now.
    virtual QList<SaveStep> buildSaveSteps() = 0;
    // Everything touched is on the board now: a view's own touched flags end here.
    virtual void onSaved() {}

    Clock &clock() const;
    // The values about to be read come from the board checked now: the
    // only one a save may write to. Called as each read of the board's values starts.
    void noteBoardRead();
    std::optional<BoardSerial> readFrom() const { return _readFrom; }

    bool _trimmerChanged = false; // the hardware trimmer switch was touched since the last save
    bool _valueMoved = false;     // the value was moved or typed since the last save

private:
    quint64 _changes = 0;
    bool _saving = false;
    std::optional<BoardSerial> _readFrom; // the board the values shown were read from
};

} // namespace orvato
