/*
 * Runs a change of the view's values, marks the view ready and then emits stateChanged; the button
 * states a save reports take the same path to the view.
 */
#include "pages/settings/setting_view_model.h"

#include "utils/clock.h"

#include <QDebug>

namespace orvato {

void SettingViewModel::updateView() {
    _ready = true;
    emit stateChanged();
}

void SettingViewModel::updateViewWith(const std::function<void()> &action) {
    action();
    updateView();
}

void SettingViewModel::setSaveButtonState(SaveButtonState state) {
    _saveButtonState = state;
    qDebug().noquote() << "saveButtonState" << state;
    updateView();
}

void SettingViewModel::runSave(QList<SaveStep> steps) {
    const quint64 changesAtPress = changeCount();
    runSaveOnce(
        std::move(steps),
        [this, changesAtPress](SaveButtonState state, bool saved) {
            // Cleared before setSaveButtonState emits, so the view gets the new button state and
            // the cleared mark in one update.
            if (settleSave(saved, changesAtPress)) _modified = false;
            setSaveButtonState(state);
        },
        std::chrono::seconds(4));
}

} // namespace orvato
