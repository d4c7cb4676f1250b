#include "pages/settings/lams_setting_view_model.h"

#include "pages/settings/setting_steps.h"
#include "repository/configuration_manager.h"

#include <QDebug>

namespace orvato {

LAMSSettingViewModel::LAMSSettingViewModel(QObject *parent) : LAMSSettingViewModel(*ServiceRegistry::global(), parent) {}

LAMSSettingViewModel::LAMSSettingViewModel(ServiceRegistry &registry, QObject *parent) : SettingViewModel(registry, parent) { syncValues(); }

void LAMSSettingViewModel::setLamSwitchEnabled(bool value) {
    _modified = true;
    qDebug().noquote() << "toggle value" << value;
    updateViewWith([&] { _lamSwitchEnabled = value; });
}

void LAMSSettingViewModel::syncValues() {
    setLoading(true);
    setLoadError({});
    if (ready()) updateView(); // a retry: hide the values of before
    launch(service<ConfigurationManager>().readConfig1(), [this](const Expected<Config1Data, QString> &word) {
        setLoading(false);
        if (word.isError()) {
            qDebug().noquote() << "[LAMSSettingViewModel]" << word.error();
            updateViewWith([&] { setLoadError(word.error()); });
            return;
        }
        // A connected hardware switch decides: the software state shows off.
        updateViewWith([&] { _lamSwitchEnabled = !word.value().isLamSwitchEnable() && word.value().getLams(); });
    });
}

void LAMSSettingViewModel::onSave() {
    qDebug().noquote() << "[LAMSSettingViewModel] onSave";
    const bool lams = _lamSwitchEnabled;
    runSave({changeConfig1Step(service<ConfigurationManager>(), [lams](Config1Data word) { return word.copyWithLamSwitchEnable().copyWithLams(lams); })},
            [this](bool saved) {
                // After a failure the Save button comes back: the switch shows a value the board does not hold.
                if (saved) _modified = false;
            });
}

} // namespace orvato
