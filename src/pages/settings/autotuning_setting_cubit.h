// Autotuning: the hardware jumper (configuration word 1, bit 12), software
// autotuning (bit 28) and, with software autotuning on, the alternator size.
// Two questions guard the save: reconnecting the jumper, and switching
// software autotuning off. UI thread.
#pragma once

#include <optional>

#include "pages/settings/setting_cubit.h"
#include "repository/autotuning_manager.h"

namespace orvato {

struct AutotuningSettingState : orvato::SettingState {
    Q_GADGET
    QML_VALUE_TYPE(autotuningSettingState)
    Q_PROPERTY(bool hwEnabled MEMBER hwEnabled CONSTANT)
    Q_PROPERTY(bool swEnabled MEMBER swEnabled CONSTANT)
    // The size as the index of its segment (small 0, medium 1, large 2), -1 for none.
    Q_PROPERTY(int sizeIndex READ sizeIndex CONSTANT)
    Q_PROPERTY(bool showCustomSettingsWarning MEMBER showCustomSettingsWarning CONSTANT)
    Q_PROPERTY(bool showHardwareSettingWarning MEMBER showHardwareSettingWarning CONSTANT)
    Q_PROPERTY(bool showSoftwareSettingWarning MEMBER showSoftwareSettingWarning CONSTANT)
public:
    bool hwEnabled = false;
    bool swEnabled = false;
    std::optional<AlternatorSize> autotuningValue;
    bool showCustomSettingsWarning = false; // the board held no known size when read
    bool showHardwareSettingWarning = false;
    bool showSoftwareSettingWarning = false;

    int sizeIndex() const { return autotuningValue ? int(*autotuningValue) : -1; }
    bool operator==(const AutotuningSettingState &) const = default;
};

class AutotuningSettingCubit : public orvato::SettingCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::AutotuningSettingState state READ state NOTIFY stateChanged)
public:
    explicit AutotuningSettingCubit(QObject *parent = nullptr);
    AutotuningSettingCubit(ServiceRegistry &registry, QObject *parent);

    const AutotuningSettingState &state() const { return _state.get(); }
    Q_INVOKABLE void setHwEnabled(bool value);
    Q_INVOKABLE void setSwEnabled(bool value);
    void setAutotuningValue(AlternatorSize size);
    // The segment index of a size (0 small, 1 medium, 2 large).
    Q_INVOKABLE void selectSize(int index);
    Q_INVOKABLE void saveWithWarnings();
    Q_INVOKABLE void save();
    void retry() override;

protected:
    QList<SaveStep> buildSaveSteps() override;
    void onSaved() override;

private:
    Published<AutotuningSettingState> _state{this};
    bool _hwSettingsChanged = false;
    bool _swSettingsChanged = false;
};

} // namespace orvato
