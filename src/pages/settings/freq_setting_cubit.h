// The nominal frequency: the two frequency jumpers (configuration word 1,
// bits 7 and 8) or, with them disconnected, 50 or 60 Hz in software (bit 22).
// UI thread.
#pragma once

#include "pages/settings/setting_cubit.h"

namespace orvato {

struct FreqSettingState : orvato::SettingState {
    Q_GADGET
    QML_VALUE_TYPE(freqSettingState)
    Q_PROPERTY(bool switchEnabled MEMBER switchEnabled CONSTANT)
    Q_PROPERTY(int hertzSetting MEMBER hertzSetting CONSTANT)
public:
    bool switchEnabled = false; // both jumper bits clear: the frequency is set in software
    int hertzSetting = 0;       // 0: 50 Hz, 1: 60 Hz
    bool operator==(const FreqSettingState &) const = default;
};

class FreqSettingCubit : public orvato::SettingCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::FreqSettingState state READ state NOTIFY stateChanged)
public:
    explicit FreqSettingCubit(QObject *parent = nullptr);
    FreqSettingCubit(ServiceRegistry &registry, QObject *parent);

    const FreqSettingState &state() const { return _state.get(); }
    Q_INVOKABLE void onSpeedEnabled(bool value);
    Q_INVOKABLE void onSpeedSelected(int index);
    Q_INVOKABLE void onSave();
    void retry() override;

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    Published<FreqSettingState> _state{this};
};

} // namespace orvato
