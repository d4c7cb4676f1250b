// Base of the setting views that publish themselves (LAMS, V/F slope): the
// save button's state, and what a failed first read of the board left. UI thread.
#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "pages/save_sequence.h"
#include "pages/view_model.h"

namespace orvato {

class SettingViewModel : public orvato::ViewModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(orvato::SaveButtonStates::Value saveButtonState READ saveButtonState NOTIFY stateChanged)
    // Empty while the values shown are the board's; otherwise why they could
    // not be read. A view with a load error offers "Retry" and never Save.
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    // A read of the board's values is under way: the view shows Loading, not
    // the values of before.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)

public:
    using ViewModel::ViewModel;

    SaveButtonState saveButtonState() const { return _saveButtonState; }
    // Prints the new state, then publishes.
    void setSaveButtonState(SaveButtonState state);
    const QString &loadError() const { return _loadError; }
    bool loading() const { return _loading; }

    // Reads the board again after a failed first read.
    Q_INVOKABLE virtual void retry() = 0;

protected:
    // Neither publishes: the caller does, with its other changes.
    void setLoadError(QString error) { _loadError = std::move(error); }
    void setLoading(bool loading) { _loading = loading; }
    // The save sequence of these views: LOADING, the steps in order, DONE or
    // ERROR for 4 s, READY. beforeReady(saved) runs just before READY is
    // published, while the view model lives.
    void runSave(QList<SaveStep> steps, std::function<void(bool saved)> beforeReady = {});

private:
    SaveButtonState _saveButtonState = SaveButtonState::READY;
    QString _loadError;
    bool _loading = false;
};

} // namespace orvato
