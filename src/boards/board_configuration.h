// The register map: the register list, the addresses the program's own logic
// uses, the configuration word flag lists and the stability presets. Loaded
// once at start-up and read-only afterwards, so any thread may read it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

#include "boards/board_register.h"
#include "functional_programming_utils/result.h"
#include "model/register_flag.h"
#include "model/stability_config.h"

namespace orvato {

class AssetBundle;
class DotEnv;

class BoardConfiguration {
public:
    static inline const QString settingsFile = QStringLiteral("board_register_conf.env");
    static inline const QString registerListFile = QStringLiteral("assets/config/board_registers_config.json");
    static inline const QString config1File = QStringLiteral("assets/config/config1_mapping.json");
    static inline const QString config2File = QStringLiteral("assets/config/config2_mapping.json");
    static inline const QString stabilityFile = QStringLiteral("assets/config/stability.json");

    // Loads the settings file into dotEnv (replacing what it held) and reads the
    // four JSON lists; any fault is an error naming the file and the key or entry.
    static Result<std::shared_ptr<BoardConfiguration>> init(const AssetBundle &assets, DotEnv &dotEnv);

    // The first entry at address, in file order.
    Expected<BoardRegister, QString> getBoardRegister(int address) const;

    // The lines of a session in the dashboard's order: voltage, frequency, excitation.
    std::array<int, 3> sessionLineAddresses() const {
        return {_voltageAverageRegisterAddress, _frequencyMeasuredRegisterAddress, _excitationRegisterAddress};
    }
    // Their units as the register map gives them, in the same order; empty
    // where the map has no entry or no unit.
    QStringList sessionLineUnits() const;

    const QList<BoardRegister> &boardRegisters() const { return _boardRegisters; }
    const QList<StabilityConfig> &stabilityConfigs() const { return _stabilityConfigs; }
    const QList<RegisterFlag> &advancedConfig1Params() const { return _advancedConfig1Params; }
    const QList<RegisterFlag> &advancedConfig2Params() const { return _advancedConfig2Params; }
    int firstRegisterAddress() const { return _firstRegisterAddress; }
    int lastRegisterAddress() const { return _lastRegisterAddress; }

    int softwareConfigRegisterAddress() const { return _softwareConfigRegisterAddress; }
    int serialNumberRegisterAddress() const { return _serialNumberRegisterAddress; }
    int voltageAverageRegisterAddress() const { return _voltageAverageRegisterAddress; }
    int frequencyMeasuredRegisterAddress() const { return _frequencyMeasuredRegisterAddress; }
    int excitationRegisterAddress() const { return _excitationRegisterAddress; }
    int statusRegisterAddress() const { return _statusRegisterAddress; }
    int alarmsRegisterAddress() const { return _alarmsRegisterAddress; }
    int configuration1RegisterAddress() const { return _configuration1RegisterAddress; }
    int configuration2RegisterAddress() const { return _configuration2RegisterAddress; }
    int kpRegisterAddress() const { return _kpRegisterAddress; }
    int tiRegisterAddress() const { return _tiRegisterAddress; }
    int tdRegisterAddress() const { return _tdRegisterAddress; }
    int trimmerAMPRegisterAddress() const { return _trimmerAMPRegisterAddress; }
    int trimmerDROOPRegisterAddress() const { return _trimmerDROOPRegisterAddress; }
    int underFrequencyThresholdRegisterAddress() const { return _underFrequencyThresholdRegisterAddress; }
    int startupSetpointLimitationRegisterAddress() const { return _startupSetpointLimitationRegisterAddress; }
    int startupSetpointMaxRateRegisterAddress() const { return _startupSetpointMaxRateRegisterAddress; }
    int normalVFSlopeRegisterAddress() const { return _normalVFSlopeRegisterAddress; }
    int trimmerVOLTRegisterAddress() const { return _trimmerVOLTRegisterAddress; }
    int alarmLogStartingIndexRegisterAddress() const { return _alarmLogStartingIndexRegisterAddress; }
    int alarmLogStartingRegisterAddress() const { return _alarmLogStartingRegisterAddress; }
    int alarmLogEndingRegisterAddress() const { return _alarmLogEndingRegisterAddress; }
    int alarmLogDurationStartingRegisterAddress() const { return _alarmLogDurationStartingRegisterAddress; }
    int alarmLogDurationEndingRegisterAddress() const { return _alarmLogDurationEndingRegisterAddress; }
    int alarmLogStatisticStartingRegisterAddress() const { return _alarmLogStatisticStartingRegisterAddress; }
    int alarmLogStatisticEndingRegisterAddress() const { return _alarmLogStatisticEndingRegisterAddress; }
    int autotuningFinalSettingRegisterAddress() const { return _autotuningFinalSettingRegisterAddress; }
    int autotuningWriteRegisterAddress() const { return _autotuningWriteRegisterAddress; }
    double voltageConversionRate() const { return _voltageConversionRate; }
    int avrTypeBit1() const { return _avrTypeBit1; }
    int avrTypeBit2() const { return _avrTypeBit2; }
    int avrTypeBit3() const { return _avrTypeBit3; }

    // Every address setting, key and value, in the order the settings file is read
    // (the three autotuning size registers included).
    QList<std::pair<QString, int>> addressSettings() const { return _addressSettings; }

private:
    BoardConfiguration() = default;
    void load(const AssetBundle &assets, DotEnv &dotEnv);

    QList<BoardRegister> _boardRegisters;
    QList<StabilityConfig> _stabilityConfigs;
    QList<RegisterFlag> _advancedConfig1Params;
    QList<RegisterFlag> _advancedConfig2Params;
    QList<std::pair<QString, int>> _addressSettings;
    int _firstRegisterAddress = 0;
    int _lastRegisterAddress = 0;

    int _softwareConfigRegisterAddress = 0;
    int _serialNumberRegisterAddress = 0;
    int _voltageAverageRegisterAddress = 0;
    int _frequencyMeasuredRegisterAddress = 0;
    int _excitationRegisterAddress = 0;
    int _statusRegisterAddress = 0;
    int _alarmsRegisterAddress = 0;
    int _configuration1RegisterAddress = 0;
    int _configuration2RegisterAddress = 0;
    int _kpRegisterAddress = 0;
    int _tiRegisterAddress = 0;
    int _tdRegisterAddress = 0;
    int _trimmerAMPRegisterAddress = 0;
    int _trimmerDROOPRegisterAddress = 0;
    int _underFrequencyThresholdRegisterAddress = 0;
    int _startupSetpointLimitationRegisterAddress = 0;
    int _startupSetpointMaxRateRegisterAddress = 0;
    int _normalVFSlopeRegisterAddress = 0;
    int _trimmerVOLTRegisterAddress = 0;
    int _alarmLogStartingIndexRegisterAddress = 0;
    int _alarmLogStartingRegisterAddress = 0;
    int _alarmLogEndingRegisterAddress = 0;
    int _alarmLogDurationStartingRegisterAddress = 0;
    int _alarmLogDurationEndingRegisterAddress = 0;
    int _alarmLogStatisticStartingRegisterAddress = 0;
    int _alarmLogStatisticEndingRegisterAddress = 0;
    int _autotuningFinalSettingRegisterAddress = 0;
    int _autotuningWriteRegisterAddress = 0;
    double _voltageConversionRate = 0;
    int _avrTypeBit1 = 0;
    int _avrTypeBit2 = 0;
    int _avrTypeBit3 = 0;
};

} // namespace orvato
