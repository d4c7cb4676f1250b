/*
 * Builds the board configuration from the asset files: the register list, the stability settings,
 * two sets of register flags and a settings file of key and value pairs. init creates the object
 * and load fills it, throwing at the first missing or malformed entry, so a caller gets either a
 * complete configuration or an error. The lookups afterwards only read what load stored.
 */
#include "boards/board_configuration.h"

#include "utils/assets.h"
#include "utils/config_error.h"
#include "utils/dot_env.h"
#include "utils/json_fields.h"
#include "utils/parsing.h"

#include <algorithm>

namespace orvato {

namespace {

template <typename T>
QList<T> parseList(const QString &file, const QString &text) {
    return parseJsonObjects<T>(file, text, [](const JsonEntry &e) { return T::fromJson(e); });
}

} // namespace

Result<std::shared_ptr<BoardConfiguration>> BoardConfiguration::init(const AssetBundle &assets, DotEnv &dotEnv) {
    return Result<std::shared_ptr<BoardConfiguration>>::from_unsafe_fn([&] {
        // If load throws, this pointer is the only owner and the half-filled object goes with it.
        std::shared_ptr<BoardConfiguration> config(new BoardConfiguration());
        config->load(assets, dotEnv);
        return config;
    });
}

void BoardConfiguration::load(const AssetBundle &assets, DotEnv &dotEnv) {
    // The settings must be in dotEnv before the first require below.
    dotEnv.load(settingsFile, assets.requireString(settingsFile));
    // The texts are fetched before any is parsed, so a missing file is reported ahead of a
    // malformed one.
    const QString registersText = assets.requireString(registerListFile);
    const QString config1Text = assets.requireString(config1File);
    const QString config2Text = assets.requireString(config2File);
    const QString stabilityText = assets.requireString(stabilityFile);

    _boardRegisters = parseList<BoardRegister>(registerListFile, registersText);
    _stabilityConfigs = parseList<StabilityConfig>(stabilityFile, stabilityText);
    // Must precede the search below: on an empty list minmax_element returns end iterators, which
    // must not be dereferenced.
    if (_boardRegisters.isEmpty()) throw ConfigError(registerListFile, QStringLiteral("the register list is empty"));

    // The file need not be sorted: addresses 7, 3, 9 give 3 as the first and 9 as the last.
    const auto [minIt, maxIt] = std::minmax_element(_boardRegisters.cbegin(), _boardRegisters.cend(),
                                                    [](const BoardRegister &a, const BoardRegister &b) { return a.relativeAddress < b.relativeAddress; });
    _firstRegisterAddress = minIt->relativeAddress;
    _lastRegisterAddress = maxIt->relativeAddress;

    // Besides returning the value, it appends the key and value to _addressSettings, so the order
    // of the calls below is the order of that list. Text that is no integer, or one outside the
    // range of int, throws instead of being cut down by the cast.
    auto readInt = [&](const char *key) {
        const QString k = QLatin1String(key);
        const QString text = dotEnv.require(k);
        const auto v = tryParseInt(text);
        if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
            throw ConfigError(settingsFile, QStringLiteral("key \"%1\": \"%2\" is not an integer").arg(k, text));
        _addressSettings.append({k, int(*v)});
        return int(*v);
    };
    _softwareConfigRegisterAddress = readInt("SOFTWARE_CONFIG");
    _serialNumberRegisterAddress = readInt("SERIAL_NUMBER");
    _voltageAverageRegisterAddress = readInt("VOLTAGE_AVERAGE");
    _frequencyMeasuredRegisterAddress = readInt("GENERATOR_FREQUENCY_MEASURED");
    _excitationRegisterAddress = readInt("EXCITATION");
    _statusRegisterAddress = readInt("STATUS");
    _alarmsRegisterAddress = readInt("ALARMS");
    _configuration1RegisterAddress = readInt("CONFIGURATION_1");
    _configuration2RegisterAddress = readInt("CONFIGURATION_2");
    _kpRegisterAddress = readInt("USR_KP");
    _tiRegisterAddress = readInt("USR_TI");
    _tdRegisterAddress = readInt("USR_TD");
    _trimmerAMPRegisterAddress = readInt("TRIMMER_AMP");
    _trimmerDROOPRegisterAddress = readInt("TRIMMER_DROOP");
    _underFrequencyThresholdRegisterAddress = readInt("UNDER_FREQUENCY_THRESHOLD");
    _startupSetpointLimitationRegisterAddress = readInt("STARTUP_SETPOINT_LIMITATION");
    _startupSetpointMaxRateRegisterAddress = readInt("STARTUP_SETPOINT_RATE_LIMITATION");
    _normalVFSlopeRegisterAddress = readInt("NORMAL_VF_SLOPE");
    _trimmerVOLTRegisterAddress = readInt("TRIMMER_VOLT");
    _alarmLogStartingIndexRegisterAddress = readInt("ALARM_LOG_STARTING_INDEX");
    _alarmLogStartingRegisterAddress = readInt("ALARM_LOG_STARTING_REGISTER");
    _alarmLogEndingRegisterAddress = readInt("ALARM_LOG_ENDING_REGISTER");
    _alarmLogDurationStartingRegisterAddress = readInt("ALARM_LOG_DURATION_STARTING_REGISTER");
    _alarmLogDurationEndingRegisterAddress = readInt("ALARM_LOG_DURATION_ENDING_REGISTER");
    _alarmLogStatisticStartingRegisterAddress = readInt("ALARM_LOG_STATISTIC_STARTING_REGISTER");
    _alarmLogStatisticEndingRegisterAddress = readInt("ALARM_LOG_STATISTIC_ENDING_REGISTER");
    _autotuningFinalSettingRegisterAddress = readInt("AUTOTUNING_FINAL_SETTING_REGISTER");
    _autotuningWriteRegisterAddress = readInt("AUTOTUNING_WRITE_REGISTER");
    // These three have no member of their own: they are kept only in _addressSettings, yet a
    // missing or malformed one still fails the load.
    readInt("AUTOTUNING_SMALL_SETTING_REGISTER");
    readInt("AUTOTUNING_MEDIUM_SETTING_REGISTER");
    readInt("AUTOTUNING_LARGE_SETTING_REGISTER");

    const QString rateText = dotEnv.require(QStringLiteral("VOLTAGE_CONVERSION_RATE"));
    bool ok = false;
    // A failed conversion returns 0, which could also be a real value, so only ok tells the two
    // apart.
    _voltageConversionRate = rateText.trimmed().toDouble(&ok);
    if (!ok) throw ConfigError(settingsFile, QStringLiteral("key \"VOLTAGE_CONVERSION_RATE\": \"%1\" is not a number").arg(rateText));

    auto readBit = [&](const char *key) {
        const int bit = readInt(key);
        // Relies on readInt having just appended this very entry; nothing may be added to the list
        // in between.
        _addressSettings.removeLast(); // a bit position, not an address
        // Bit positions of a 32-bit word: "31" passes, while "32" is a valid integer for readInt
        // but is refused here.
        if (bit < 0 || bit > 31) throw ConfigError(settingsFile, QStringLiteral("key \"%1\": bit position %2 is not from 0 to 31").arg(QLatin1String(key)).arg(bit));
        return bit;
    };
    _avrTypeBit1 = readBit("AVR_TYPE_BIT_1");
    _avrTypeBit2 = readBit("AVR_TYPE_BIT_2");
    _avrTypeBit3 = readBit("AVR_TYPE_BIT_3");

    _advancedConfig1Params = parseList<RegisterFlag>(config1File, config1Text);
    _advancedConfig2Params = parseList<RegisterFlag>(config2File, config2Text);
}

// Searches in file order, so the first of several registers with the same address wins. An unknown
// address gives an error value, not an exception.
Expected<BoardRegister, QString> BoardConfiguration::getBoardRegister(int address) const {
    for (const BoardRegister &r : _boardRegisters)
        if (r.relativeAddress == address) return r;
    return Expected<BoardRegister, QString>(std::unexpect, QStringLiteral("Bad state: No element"));
}

QStringList BoardConfiguration::sessionLineUnits() const {
    QStringList units;
    for (const int address : sessionLineAddresses()) {
        const auto reg = getBoardRegister(address);
        // An address without a register still adds an empty unit, so that position i here keeps
        // matching position i of sessionLineAddresses().
        units << (reg.isSuccess() ? reg.value().unit : QString());
    }
    return units;
}

} // namespace orvato
