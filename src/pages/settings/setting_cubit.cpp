/*
 * Ties a save to the board its values came from and lets one run at a time: noteBoardRead records
 * the checked board as a read starts, and runSaveOnce hands that record to the save sequence.
 */
#include "pages/settings/setting_cubit.h"

#include "pages/error_reports.h"
#include "repository/board_repository.h"
#include "utils/clock.h"

namespace orvato {

Clock &SettingCubit::clock() const { return service<Clock>(); }

void SettingCubit::noteBoardRead() { _readFrom = service<BoardRepository>().checkedBoard(); }

void SettingCubit::runSaveOnce(QList<SaveStep> steps, std::function<void(SaveButtonState, bool)> show, std::chrono::milliseconds outcomeShown) {
    if (_saving) return;
    _saving = true;
    runSaveSequence(
        this, clock(), service<BoardRepository>(), _readFrom, std::move(steps),
        [this, show = std::move(show)](SaveButtonState button, bool saved) {
            // Cleared only at READY, so a press while the outcome is still shown is dropped by the
            // check above.
            if (button == SaveButtonState::READY) _saving = false;
            show(button, saved);
        },
        outcomeShown, [](const QString &error) { ErrorReports::instance().report(QStringLiteral("The setting could not be saved to the board: %1").arg(error)); });
}

} // namespace orvato
