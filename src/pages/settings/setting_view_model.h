// The setting views that publish themselves rather than a state record (the
// V/F slope, the configuration bit dialogs): a SettingCubit, with its save
// contract, whose state is its own properties: the save button's state, what
// a failed first read of the board left, and whether anything was edited. UI thread.
#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "pages/settings/setting_cubit.h"

namespace orvato {

class SettingViewModel : public orvato::SettingCubit {
    Q_OBJECT
    QML_ANONYMOUS
    // False until the first publication.
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(orvato::SaveButtonStates::Value saveButtonState READ saveButtonState NOTIFY stateChanged)
    // Empty while the values shown are the board's; otherwise why they could
    // not be read. A view with a load error offers "Retry" and never Save.
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    // A read of the board's values is under way: the view shows Loading, not
    // the values of before.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // Changed by the technician since the board's values were read or saved.
    Q_PROPERTY(bool modified READ modified NOTIFY stateChanged)

public:
    using SettingCubit::SettingCubit;

    bool ready() const { return _ready; }
    SaveButtonState saveButtonState() const { return _saveButtonState; }
    // Prints the new state, then publishes.
    void setSaveButtonState(SaveButtonState state);
    const QString &loadError() const { return _loadError; }
    bool loading() const { return _loading; }
    bool modified() const { return _modified; }

    // Publishes the view's properties; subclasses extend it and call this last.
    virtual void updateView();
    void updateViewWith(const std::function<void()> &action);

protected:
    // None of these publishes: the caller does, with its other changes.
    void setLoadError(QString error) { _loadError = std::move(error); }
    void setLoading(bool loading) { _loading = loading; }
    // A change of the technician's.
    void markEdited() {
        _modified = true;
        markValueMoved();
    }
    // Values just read from the board: nothing changed yet.
    void setUnmodified() { _modified = false; }
    // The save of these views: LOADING, the steps in order, DONE or ERROR for
    // 4 s, READY. After a success the changes count as saved, unless more came
    // while it ran.
    void runSave(QList<SaveStep> steps);
    // These views build their steps when Save is pressed.
    QList<SaveStep> buildSaveSteps() override { return {}; }

private:
    bool _ready = false;
    SaveButtonState _saveButtonState = SaveButtonState::READY;
    QString _loadError;
    bool _loading = false;
    bool _modified = false;
};

} // namespace orvato
