#include "boards/switch_settings.h"

namespace orvato {

const SwitchSetting &frequencySetting() {
    // On: both frequency jumpers disconnected, 50 or 60 Hz chosen in software (bit 22).
    static const SwitchSetting s{
        QStringLiteral("frequency"),
        QStringLiteral("Disconnect hardware frequency setting"),
        {QStringLiteral("50 HZ"), QStringLiteral("60 HZ")},
        [](const Config1Data &w) { return !w.isJpFreq1Enable() && !w.isJpFreq2Enable(); },
        [](const Config1Data &w) { return w.is60hz() ? 1 : 0; },
        [](Config1Data w, bool on) { return w.copyWithJpFreq1Enable(!on).copyWithJpFreq2Enable(!on); },
        [](Config1Data w, int choice) { return w.copyWith60hz(choice == 1); },
        std::chrono::milliseconds(2000)};
    return s;
}

const SwitchSetting &lamsSetting() {
    // A connected hardware LAMS switch decides: the software state shows off,
    // and saving always disconnects it.
    static const SwitchSetting s{QStringLiteral("lams"),
                                 QStringLiteral("Activate LAMs"),
                                 {},
                                 [](const Config1Data &w) { return !w.isLamSwitchEnable() && w.getLams(); },
                                 nullptr,
                                 [](Config1Data w, bool on) { return w.copyWithLamSwitchEnable().copyWithLams(on); },
                                 nullptr,
                                 std::chrono::milliseconds(4000)};
    return s;
}

QList<const SwitchSetting *> switchSettings() { return {&frequencySetting(), &lamsSetting()}; }

} // namespace orvato
