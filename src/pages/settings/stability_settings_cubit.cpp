#include "pages/settings/stability_settings_cubit.h"

#include "boards/board_configuration.h"
#include "repository/autotuning_manager.h"
#include "repository/configuration_manager.h"
#include "repository/stability_access.h"
#include "utils/formatter.h"
#include "utils/logging.h"
#include "utils/parsing.h"

#include <QDebug>

#include <cmath>

namespace orvato {

namespace {

struct StabilityRead {
    bool autotuning;
    bool trimmer;
    std::optional<double> step; // none: custom values
    double kp, ti, td;
};

QCoro::Task<Expected<StabilityRead, QString>> readStabilitySettings(ServiceRegistry &registry, QList<StabilityConfig> configs) {
    using R = Expected<StabilityRead, QString>;
    if (configs.isEmpty()) co_return R(std::unexpect, QStringLiteral("no stability presets are installed"));
    auto deciding = autotuningInCharge(registry.get<AutotuningManager>());
    const bool autotuning = co_await std::move(deciding);
    auto readingWord = registry.get<ConfigurationManager>().readConfig1();
    const auto word = co_await std::move(readingWord);
    if (word.isError()) co_return R(std::unexpect, word.error());
    auto readingValues = readStabilityValues(registry);
    const auto values = co_await std::move(readingValues);
    if (values.isError()) co_return R(std::unexpect, values.error());
    const StabilityConfig &v = values.value();
    co_return StabilityRead{autotuning, word.value().isTrimmerStabEnable(), StabilitySettingsCubit::matchingStep(configs, v.kp, v.ti, v.td), v.kp, v.ti, v.td};
}

} // namespace

QCoro::Task<bool> autotuningInCharge(AutotuningManager &manager) {
    auto readingActive = manager.getActiveStatus();
    const auto active = co_await std::move(readingActive);
    auto readingState = manager.getAutotuningState();
    const auto state = co_await std::move(readingState);
    if (state.isError()) co_return false;
    const bool isActive = active.isSuccess() && active.value();
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    qDebug().noquote() << QStringLiteral("autotuning state: hwEnabled: %1, swEnabled: %2").arg(flag(state.value().hwEnabled), flag(state.value().swEnabled));
    qDebug().noquote() << QStringLiteral("autotuning active: ") + flag(isActive);
    co_return state.value().swEnabled || (isActive && state.value().hwEnabled);
}

StabilitySettingsCubit::StabilitySettingsCubit(QObject *parent) : StabilitySettingsCubit(*ServiceRegistry::global(), parent) {}

StabilitySettingsCubit::StabilitySettingsCubit(ServiceRegistry &registry, QObject *parent)
    : SettingCubit(registry, parent), _configs(service<BoardConfiguration>().stabilityConfigs()) {
    retry();
}

std::optional<double> StabilitySettingsCubit::matchingStep(const QList<StabilityConfig> &configs, double kp, double ti, double td) {
    for (const StabilityConfig &c : configs)
        if (isApproximatelyEqualTo(c.kp, kp) && isApproximatelyEqualTo(c.ti, ti) && isApproximatelyEqualTo(c.td, td)) return c.step;
    return std::nullopt;
}

void StabilitySettingsCubit::retry() {
    load(_state, readStabilitySettings(registry(), _configs), [this](StabilitySettingsState &s, const StabilityRead &read) {
        s.autotuningEnabled = read.autotuning;
        s.trimmerStabEnabled = read.trimmer;
        // Custom values sit under the first stop and are kept until the slider moves.
        s.stabValue = read.step.value_or(_configs.first().step);
        s.customValues = read.step ? QString()
                                   : QStringLiteral("KP %1, TI %2, TD %3")
                                         .arg(OrvatoFormatter::format(read.kp), OrvatoFormatter::format(read.ti), OrvatoFormatter::format(read.td));
    });
}

void StabilitySettingsCubit::onTrimmer(double step) {
    if (_configs.isEmpty()) return;
    // The presets' steps are evenly spaced: the stop index is the fraction of the way.
    const double span = lastStep() - firstStep();
    const int last = int(_configs.size()) - 1;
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
        const auto preset = std::find_if(_configs.cbegin(), _configs.cend(), [this](const StabilityConfig &c) { return c.step == state().stabValue; });
        if (preset == _configs.cend()) {
            const QString error = QStringLiteral("no stability preset has the step %1").arg(state().stabValue);
            return {[error]() -> QCoro::Task<Expected<Unit, QString>> { co_return Expected<Unit, QString>(std::unexpect, error); }};
        }
        ServiceRegistry &services = registry();
        const StabilityConfig values = *preset;
        steps << [&services, values] { return writeStabilityValues(services, values); };
    }
    if (_trimmerChanged) {
        const bool trimmer = state().trimmerStabEnabled;
        steps << changeConfig1Step(service<ConfigurationManager>(), [trimmer](Config1Data word) { return word.copyWithTrimmerStabEnable(trimmer); });
    }
    return steps;
}

} // namespace orvato
