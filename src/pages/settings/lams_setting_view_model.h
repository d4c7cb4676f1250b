// LAMS (load acceptance module system) on or off: saving always disconnects the
// hardware LAMS switch (configuration word 1, bit 10) and writes bit 25. UI thread.
#pragma once

#include "pages/settings/setting_view_model.h"

namespace orvato {

class LAMSSettingViewModel : public orvato::SettingViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool lamSwitchEnabled READ lamSwitchEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool modified READ modified NOTIFY stateChanged)
public:
    explicit LAMSSettingViewModel(QObject *parent = nullptr);
    LAMSSettingViewModel(ServiceRegistry &registry, QObject *parent);

    bool lamSwitchEnabled() const { return _lamSwitchEnabled; }
    bool modified() const { return _modified; }

    Q_INVOKABLE void setLamSwitchEnabled(bool value);
    void syncValues() override;
    Q_INVOKABLE void onSave();

private:
    bool _lamSwitchEnabled = false;
    bool _modified = false;
};

} // namespace orvato
