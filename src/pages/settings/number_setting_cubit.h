// The holder of every setting that is one number in one register (voltage,
// droop / parallel, over-excitation, soft start), run from the setting's
// description. The value the board holds is shown as it is, also outside the
// slider's range; Save writes the value only when the technician moved or
// typed it, and the trimmer switch only when it was touched. UI thread.
#pragma once

#include "boards/number_settings.h"
#include "pages/settings/setting_cubit.h"

namespace orvato {

struct NumberSettingState : orvato::HardwareQuestionState {
    Q_GADGET
    QML_VALUE_TYPE(numberSettingState)
    Q_PROPERTY(bool trimmerEnabled MEMBER trimmerEnabled CONSTANT)
    Q_PROPERTY(double value MEMBER value CONSTANT)
    Q_PROPERTY(bool outsideRange MEMBER outsideRange CONSTANT)
public:
    bool trimmerEnabled = false; // the hardware trimmer is connected and sets the value
    double value = 0.0;          // in shown units
    bool outsideRange = false;   // the board's value lies outside the range and was not moved
    bool operator==(const NumberSettingState &) const = default;
};

class NumberSettingCubit : public orvato::SettingCubit {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made through one of the settings below")
    Q_PROPERTY(orvato::NumberSettingState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString unit READ unit CONSTANT)
    // Read when the view is built: the voltage's follow the sensing scale.
    Q_PROPERTY(double min READ min CONSTANT)
    Q_PROPERTY(double max READ max CONSTANT)
    Q_PROPERTY(double step READ step CONSTANT)
    Q_PROPERTY(bool hasHardwareSwitch READ hasHardwareSwitch CONSTANT)
    Q_PROPERTY(QString questionTitle READ questionTitle CONSTANT)
    Q_PROPERTY(QString questionMessage READ questionMessage CONSTANT)
public:
    NumberSettingCubit(ServiceRegistry &registry, const NumberSetting &setting, QObject *parent);

    const NumberSettingState &state() const { return _state.get(); }
    const NumberSetting &setting() const { return _setting; }
    QString title() const { return _setting.title; }
    QString unit() const { return _setting.unit; }
    double min() const { return _min; }
    double max() const { return _max; }
    double step() const { return _setting.step; }
    bool hasHardwareSwitch() const { return _setting.trimmer.has_value(); }
    QString questionTitle() const { return _setting.trimmer ? _setting.trimmer->questionTitle : QString(); }
    QString questionMessage() const { return _setting.trimmer ? _setting.trimmer->questionMessage : QString(); }

    // A value the technician chose, from the slider or typed; outside the range it is refused.
    Q_INVOKABLE void onTrimmer(double value);
    Q_INVOKABLE void setTrimmerEnabled(bool enabled);
    // Asks first when the hardware trimmer is being connected again.
    Q_INVOKABLE void saveWithWarnings();
    Q_INVOKABLE void save();
    void retry() override;

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    const NumberSetting &_setting;
    double _min;
    double _max;
    Published<NumberSettingState> _state{this};
};

// The four settings, each a QML type of its own.
class VoltageSettingsCubit : public orvato::NumberSettingCubit {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit VoltageSettingsCubit(QObject *parent = nullptr);
    VoltageSettingsCubit(ServiceRegistry &registry, QObject *parent) : NumberSettingCubit(registry, voltageSetting(), parent) {}
};

class DroopSettingsCubit : public orvato::NumberSettingCubit {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DroopSettingsCubit(QObject *parent = nullptr);
    DroopSettingsCubit(ServiceRegistry &registry, QObject *parent) : NumberSettingCubit(registry, droopSetting(), parent) {}
};

class OverExcitationSettingsCubit : public orvato::NumberSettingCubit {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit OverExcitationSettingsCubit(QObject *parent = nullptr);
    OverExcitationSettingsCubit(ServiceRegistry &registry, QObject *parent) : NumberSettingCubit(registry, overExcitationSetting(), parent) {}
};

class SoftStartSettingsCubit : public orvato::NumberSettingCubit {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SoftStartSettingsCubit(QObject *parent = nullptr);
    SoftStartSettingsCubit(ServiceRegistry &registry, QObject *parent) : NumberSettingCubit(registry, softStartSetting(), parent) {}
};

} // namespace orvato
