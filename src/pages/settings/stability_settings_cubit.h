// The stability setting: one of the presets (KP, TI, TD) chosen by its step,
// and the hardware stability trimmer switch (configuration word 1, bit 3).
// Not offered while autotuning is in charge. UI thread.
#pragma once

#include "model/stability_config.h"
#include "pages/settings/setting_cubit.h"

namespace orvato {

class BoardConfiguration;

struct StabilitySettingsState : orvato::HardwareQuestionState {
    Q_GADGET
    QML_VALUE_TYPE(stabilitySettingsState)
    Q_PROPERTY(bool autotuningEnabled MEMBER autotuningEnabled CONSTANT)
    Q_PROPERTY(bool trimmerStabEnabled MEMBER trimmerStabEnabled CONSTANT)
    Q_PROPERTY(double stabValue MEMBER stabValue CONSTANT)
    Q_PROPERTY(QString customValues MEMBER customValues CONSTANT)
public:
    bool autotuningEnabled = false; // autotuning is in charge: nothing is offered
    bool trimmerStabEnabled = false;
    double stabValue = 1.0; // the step of the preset shown
    // "KP 3.2, TI 0.5, TD 0.01" while the board holds values of no preset and
    // the slider has not been moved; empty otherwise.
    QString customValues;
    bool operator==(const StabilitySettingsState &) const = default;
};

class StabilitySettingsCubit : public orvato::SettingCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::StabilitySettingsState state READ state NOTIFY stateChanged)
    // The slider: one stop per preset.
    Q_PROPERTY(double firstStep READ firstStep CONSTANT)
    Q_PROPERTY(double lastStep READ lastStep CONSTANT)
    Q_PROPERTY(int divisions READ divisions CONSTANT)
public:
    explicit StabilitySettingsCubit(QObject *parent = nullptr);
    StabilitySettingsCubit(ServiceRegistry &registry, QObject *parent);

    const StabilitySettingsState &state() const { return _state.get(); }
    const QList<StabilityConfig> &configs() const { return _configs; }
    double firstStep() const { return _configs.isEmpty() ? 0 : _configs.first().step; }
    double lastStep() const { return _configs.isEmpty() ? 0 : _configs.last().step; }
    int divisions() const { return std::max(1, int(_configs.size()) - 1); }

    // Takes the preset whose stop is nearest to step, so the value kept is
    // always exactly a preset's step.
    Q_INVOKABLE void onTrimmer(double step);
    Q_INVOKABLE void setTrimmerStabEnabled(bool enabled);
    Q_INVOKABLE void saveWithWarnings();
    Q_INVOKABLE void save();
    void retry() override;

    // The step of the first preset holding kp, ti and td (each within 0.0001);
    // none when no preset does.
    static std::optional<double> matchingStep(const QList<StabilityConfig> &configs, double kp, double ti, double td);

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    QList<StabilityConfig> _configs;
    Published<StabilitySettingsState> _state{this};
};

} // namespace orvato
