// The three one-number settings, each a single-precision value in one
// register edited with a slider: droop / parallel and over-excitation (with a
// hardware trimmer switch in configuration word 1) and soft start. UI thread.
#pragma once

#include "pages/settings/setting_cubit.h"

namespace orvato {

// QML can only read these properties: a change reaches it as a whole new state, through the
// cubit's stateChanged.
struct DroopSettingsState : orvato::HardwareQuestionState {
    Q_GADGET
    QML_VALUE_TYPE(droopSettingsState)
    Q_PROPERTY(bool trimmerDroopEnabled MEMBER trimmerDroopEnabled CONSTANT)
    Q_PROPERTY(double droopValue MEMBER droopValue CONSTANT)
public:
    bool trimmerDroopEnabled = false; // bits 2 and 11 clear and bit 26 set
    double droopValue = 0.0;          // percent: the register holds a hundredth of it
    // Defaulted, so it compares the base's fields too and takes in a new field by itself.
    bool operator==(const DroopSettingsState &) const = default;
};

struct OverExcitationSettingsState : orvato::HardwareQuestionState {
    Q_GADGET
    QML_VALUE_TYPE(overExcitationSettingsState)
    Q_PROPERTY(bool trimmerAmpEnabled MEMBER trimmerAmpEnabled CONSTANT)
    Q_PROPERTY(double ampProtectionValue MEMBER ampProtectionValue CONSTANT)
public:
    bool trimmerAmpEnabled = false; // bit 4
    // In the register's own unit; a reading is limited to 0 to 110 before it lands here.
    double ampProtectionValue = 0.0;
    bool operator==(const OverExcitationSettingsState &) const = default;
};

// Has no hardware switch, hence the plainer base than the two states above.
struct SoftStartSettingsState : orvato::SettingState {
    Q_GADGET
    QML_VALUE_TYPE(softStartSettingsState)
    Q_PROPERTY(double softStartValue MEMBER softStartValue CONSTANT)
public:
    // Starts at the lowest value a reading can give, since readings are limited to 1 to 100.
    double softStartValue = 1.0;
    bool operator==(const SoftStartSettingsState &) const = default;
};

// The switch shown here stands for three bits of the word, which a save sets together.
class DroopSettingsCubit : public orvato::SettingCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::DroopSettingsState state READ state NOTIFY stateChanged)
public:
    explicit DroopSettingsCubit(QObject *parent = nullptr);
    // Starts reading the board at once, so the registry must already provide the board
    // configuration, the configuration manager and the repository.
    DroopSettingsCubit(ServiceRegistry &registry, QObject *parent);

    const DroopSettingsState &state() const { return _state.get(); }
    // Changes the state only; the board is not written before a save.
    Q_INVOKABLE void onTrimmer(double value);
    Q_INVOKABLE void setTrimmerDroopEnabled(bool enabled);
    // Passes on the switch as it is now shown, edits included, whereas save() goes straight to the
    // writes.
    Q_INVOKABLE void saveWithWarnings();
    Q_INVOKABLE void save();
    // Also the first read, called by the constructor; a later call reads both the word and the
    // register again.
    void retry() override;

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    // Needs its initial value before the constructor's body runs, because retry() already loads
    // into it.
    Published<DroopSettingsState> _state{this};
};

// Works like the droop cubit, but its switch is a single bit and its number is stored unscaled.
class OverExcitationSettingsCubit : public orvato::SettingCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::OverExcitationSettingsState state READ state NOTIFY stateChanged)
public:
    explicit OverExcitationSettingsCubit(QObject *parent = nullptr);
    OverExcitationSettingsCubit(ServiceRegistry &registry, QObject *parent);

    const OverExcitationSettingsState &state() const { return _state.get(); }
    Q_INVOKABLE void onTrimmer(double value);
    Q_INVOKABLE void setTrimmerAmpEnabled(bool enabled);
    Q_INVOKABLE void saveWithWarnings();
    Q_INVOKABLE void save();
    void retry() override;

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    Published<OverExcitationSettingsState> _state{this};
};

// The simplest of the three: one register, read and written without touching configuration word 1.
class SoftStartSettingsCubit : public orvato::SettingCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::SoftStartSettingsState state READ state NOTIFY stateChanged)
public:
    explicit SoftStartSettingsCubit(QObject *parent = nullptr);
    SoftStartSettingsCubit(ServiceRegistry &registry, QObject *parent);

    const SoftStartSettingsState &state() const { return _state.get(); }
    Q_INVOKABLE void onTrimmer(double value);
    // No hardware switch: Save writes at once.
    Q_INVOKABLE void save();
    // Reads the register again and, once that succeeds, replaces the slider's value with the
    // limited reading.
    void retry() override;

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    Published<SoftStartSettingsState> _state{this};
};

} // namespace orvato
