// The voltage setting: the hardware voltage trimmer switch (configuration
// word 1, bit 1) and the software reference voltage. UI thread.
#pragma once

#include "pages/settings/setting_cubit.h"

namespace orvato {

class VoltageManager;

struct VoltageSettingsState : orvato::HardwareQuestionState {
    Q_GADGET
    QML_VALUE_TYPE(voltageSettingsState)
    Q_PROPERTY(bool trimmerVoltageEnabled MEMBER trimmerVoltageEnabled CONSTANT)
    Q_PROPERTY(double voltageValue MEMBER voltageValue CONSTANT)
public:
    bool trimmerVoltageEnabled = false; // the hardware trimmer sets the voltage
    double voltageValue = 0.0;          // the software reference, in volts
    bool operator==(const VoltageSettingsState &) const = default;
};

class VoltageSettingsCubit : public orvato::SettingCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::VoltageSettingsState state READ state NOTIFY stateChanged)
    Q_PROPERTY(double minVoltage READ minVoltage CONSTANT)
    Q_PROPERTY(double maxVoltage READ maxVoltage CONSTANT)
public:
    explicit VoltageSettingsCubit(QObject *parent = nullptr);
    VoltageSettingsCubit(ServiceRegistry &registry, QObject *parent);

    const VoltageSettingsState &state() const { return _state.get(); }
    double minVoltage() const;
    double maxVoltage() const;

    Q_INVOKABLE void onTrimmer(double value);
    Q_INVOKABLE void setTrimmerVoltageEnabled(bool enabled);
    Q_INVOKABLE void saveWithWarnings();
    Q_INVOKABLE void save();
    void retry() override;

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    VoltageManager &_voltageManager;
    Published<VoltageSettingsState> _state{this};
};

} // namespace orvato
