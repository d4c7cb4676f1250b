/*
 * Describes each one-number setting once, as a constant built on the first call and kept until the
 * program ends. numberSettings() hands out pointers to those same objects, so nobody has to free
 * them. The member pointers only name what to call; the caller supplies the BoardConfiguration or
 * Config1Data.
 */
#include "boards/number_settings.h"

#include "boards/board_configuration.h"

namespace orvato {

namespace {
QString question(const QString &what) { return QStringLiteral("You might accidentally change the %1 settings.\nDo you want to proceed?").arg(what); }
} // namespace

const NumberSetting &voltageSetting() {
    // The values fill NumberSetting by position, so reordering its fields changes their meaning
    // here. The 1, 0 and 0 are scale, min and max, which do not apply because followsSensingScale
    // is true.
    static const NumberSetting s{QStringLiteral("voltage"), QStringLiteral("Set reference voltage"), QStringLiteral("V"),
                                 &BoardConfiguration::trimmerVOLTRegisterAddress, 1, 0, 0, 0.1, true,
                                 TrimmerSwitch{&Config1Data::isTrimmerVoltEnable, &Config1Data::copyWithTrimmerVoltEnable, QStringLiteral("Hardware Voltage"),
                                               question(QStringLiteral("voltage"))}};
    return s;
}

const NumberSetting &droopSetting() {
    // With scale 100 a register value of 0.05 is shown as 5, and the shown range 0 to 100 is 0 to
    // 1 in the register.
    static const NumberSetting s{QStringLiteral("droop"), QStringLiteral("Set DROOP"), QString(), &BoardConfiguration::trimmerDROOPRegisterAddress, 100, 0, 100,
                                 0.1, false,
                                 TrimmerSwitch{&Config1Data::isDroopTrimmerConnected, &Config1Data::copyWithDroopTrimmerConnected,
                                               QStringLiteral("Hardware DROOP / Parallel"), question(QStringLiteral("DROOP / Parallel"))}};
    return s;
}

const NumberSetting &overExcitationSetting() {
    static const NumberSetting s{QStringLiteral("overExcitation"), QStringLiteral("Set AMP protection"), QStringLiteral("V"),
                                 &BoardConfiguration::trimmerAMPRegisterAddress, 1, 0, 110, 0.1, false,
                                 TrimmerSwitch{&Config1Data::isTrimmerAmpEnable, &Config1Data::copyWithTrimmerAmpEnable,
                                               QStringLiteral("Hardware Over Excitation"), question(QStringLiteral("over excitation"))}};
    return s;
}

const NumberSetting &softStartSetting() {
    // There is no trimmer switch here, so code walking the list must test trimmer before using it.
    static const NumberSetting s{QStringLiteral("softStart"), QStringLiteral("Soft start intensity"), QString(),
                                 &BoardConfiguration::startupSetpointMaxRateRegisterAddress, 1, 1, 100, 0.1, false, std::nullopt};
    return s;
}

QList<const NumberSetting *> numberSettings() { return {&voltageSetting(), &droopSetting(), &overExcitationSetting(), &softStartSetting()}; }

QString settingValueText(double value, const QString &unit) {
    // QString::number ignores the user's locale, so the separator is a point: 12.34 gives "12.3".
    const QString number = QString::number(value, 'f', 1);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString settingRangeText(double min, double max, const QString &unit) {
    // The lower end gets no unit, so the unit appears once.
    return settingValueText(min, QString()) + QStringLiteral(" to ") + settingValueText(max, unit);
}

} // namespace orvato
