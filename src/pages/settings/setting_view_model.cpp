#include "pages/settings/setting_view_model.h"

#include "utils/clock.h"

#include <QDebug>

namespace orvato {

void SettingViewModel::setSaveButtonState(SaveButtonState state) {
    _saveButtonState = state;
    qDebug().noquote() << "saveButtonState" << state;
    updateView();
}

void SettingViewModel::runSave(QList<SaveStep> steps, std::function<void(bool)> beforeReady) {
    runSaveSequence(
        this, service<Clock>(), std::move(steps),
        [this, beforeReady = std::move(beforeReady)](SaveButtonState state, bool saved) {
            if (state == SaveButtonState::READY && beforeReady) beforeReady(saved);
            setSaveButtonState(state);
        },
        std::chrono::seconds(4));
}

} // namespace orvato
