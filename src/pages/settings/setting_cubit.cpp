#include "pages/settings/setting_cubit.h"

#include "pages/error_reports.h"
#include "utils/clock.h"

namespace orvato {

Clock &SettingCubit::clock() const { return service<Clock>(); }

void SettingCubit::runSaveOnce(QList<SaveStep> steps, std::function<void(SaveButtonState, bool)> show, std::chrono::milliseconds outcomeShown) {
    if (_saving) return;
    _saving = true;
    runSaveSequence(
        this, clock(), std::move(steps),
        [this, show = std::move(show)](SaveButtonState button, bool saved) {
            if (button == SaveButtonState::READY) _saving = false;
            show(button, saved);
        },
        outcomeShown, [](const QString &error) { ErrorReports::instance().report(QStringLiteral("The setting could not be saved to the board: %1").arg(error)); });
}

} // namespace orvato
