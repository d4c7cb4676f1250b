/*
 * Reads the board's stability values, shows them as a preset or as custom text, and writes back
 * only what was touched. retry() fills the state; the slider and switch handlers change it and
 * mark what was edited; buildSaveSteps() turns those marks into writes. The preset list taken at
 * construction serves reading, sliding and saving, so all of them work with the same steps.
 */
#include "pages/settings/stability_settings_cubit.h"

#include "boards/board_configuration.h"
#include "repository/configuration_manager.h"
#include "repository/stability_access.h"

#include <algorithm>
#include <cmath>

namespace orvato {

StabilitySettingsCubit::StabilitySettingsCubit(QObject *parent) : StabilitySettingsCubit(*ServiceRegistry::global(), parent) {}

StabilitySettingsCubit::StabilitySettingsCubit(ServiceRegistry &registry, QObject *parent)
    : SettingCubit(registry, parent), _configs(service<BoardConfiguration>().stabilityConfigs()) {
    // Must come after _configs is filled: custom values are shown at its first stop.
    retry();
}

std::optional<double> StabilitySettingsCubit::matchingStep(const QList<StabilityConfig> &configs, double kp, double ti, double td) {
    return matchingPresetStep(configs, kp, ti, td);
}

void StabilitySettingsCubit::retry() {
    load(_state, readStabilitySettings(registry()), [this](StabilitySettingsState &s, const StabilityRead &read) {
        s.autotuningEnabled = read.autotuning;
        s.trimmerStabEnabled = read.trimmer;
        // Custom values sit under the first stop and are kept until the slider moves.
        s.stabValue = read.step.value_or(_configs.first().step);
        // Step 0 is only a filler here, since these gains belong to no preset.
        s.customValues = read.step ? QString() : stabilityValuesText(StabilityConfig{0, read.kp, read.ti, read.td});
    });
}

void StabilitySettingsCubit::onTrimmer(double step) {
    if (_configs.isEmpty()) return;
    // The presets' steps are evenly spaced: the stop index is the fraction of the way.
    const double span = lastStep() - firstStep();
    const int last = int(_configs.size()) - 1;
    // With five presets at steps 1 to 5, a slider at 2.6 gives 1.6 / 4 * 4 = 1.6, rounded to index
    // 2, which is step 3. A single preset has no span and takes index 0; the clamp holds positions
    // beyond either end.
    const int index = span > 0 ? std::clamp(int(std::lround((step - firstStep()) / span * last)), 0, last) : 0;
    const double exact = _configs[index].step;
    markValueMoved();
    edit(_state, [exact](StabilitySettingsState &s) {
        s.stabValue = exact;
        s.customValues.clear();
    });
}

void StabilitySettingsCubit::setTrimmerStabEnabled(bool enabled) {
    markTrimmerChanged();
    edit(_state, [enabled](StabilitySettingsState &s) { s.trimmerStabEnabled = enabled; });
}

void StabilitySettingsCubit::saveWithWarnings() { SettingCubit::saveWithWarnings(_state, state().trimmerStabEnabled); }

void StabilitySettingsCubit::save() { runSave(_state, buildSaveSteps()); }

QList<SaveStep> StabilitySettingsCubit::buildSaveSteps() {
    QList<SaveStep> steps;
    // The preset only when the technician moved the slider: custom values, or
    // a preset the board holds, are never written over unasked.
    if (_valueMoved) {
        // Exact comparison of doubles works because onTrimmer() stores a preset's own step, not
        // the slider's position.
        const auto preset = std::find_if(_configs.cbegin(), _configs.cend(), [this](const StabilityConfig &c) { return c.step == state().stabValue; });
        if (preset == _configs.cend()) {
            const QString error = QStringLiteral("no stability preset has the step %1").arg(state().stabValue);
            // The failing step replaces the whole list, so a changed trimmer switch is not written
            // either.
            return {[error](BoardSerial) -> QCoro::Task<Expected<Unit, QString>> { co_return Expected<Unit, QString>(std::unexpect, error); }};
        }
        ServiceRegistry &services = registry();
        // Copied, so the step does not depend on the list or on later slider moves.
        const StabilityConfig values = *preset;
        steps << [&services, values](BoardSerial board) { return writeStabilityValues(services, values, board); };
    }
    if (_trimmerChanged) {
        const bool trimmer = state().trimmerStabEnabled;
        steps << changeConfig1Step(service<ConfigurationManager>(), [trimmer](Config1Data word) { return word.copyWithTrimmerStabEnable(trimmer); });
    }
    return steps;
}

} // namespace orvato
