// The board side of the number settings: a setting's value in shown units,
// its range, and its hardware trimmer switch, read and written by the rules of
// its description. Free functions over the registry's services; UI thread.
#pragma once

#include <QCoro/QCoroTask>

#include <optional>

#include "boards/number_settings.h"
#include "model/board_serial.h"
#include "functional_programming_utils/result.h"

namespace orvato {

class ServiceRegistry;

struct NumberSettingRead {
    std::optional<bool> trimmerConnected; // none for a setting without a switch
    // The switch's bits are neither the connected nor the software pattern
    // (the droop's three bits in another combination): shown as software.
    bool trimmerMixed = false;
    double value = 0;                     // in shown units, as the board holds it, in range or not
};

struct NumberRange {
    double min = 0;
    double max = 0;
    bool contains(double v) const { return v >= min && v <= max; }
};

class BoardConfiguration;

// The setting's value register in this register map.
int numberSettingAddress(const BoardConfiguration &config, const NumberSetting &setting);

// The voltage's range follows the sensing bits known now.
NumberRange numberSettingRange(ServiceRegistry &registry, const NumberSetting &setting);

// Configuration word 1 first (for a setting with a switch), then the value.
QCoro::Task<Expected<NumberSettingRead, QString>> readNumberSetting(ServiceRegistry &registry, const NumberSetting &setting);
QCoro::Task<Expected<Unit, QString>> writeNumberSettingValue(ServiceRegistry &registry, const NumberSetting &setting, double shown, BoardSerial board);
// A read-modify-write of configuration word 1.
QCoro::Task<Expected<Unit, QString>> writeNumberSettingTrimmer(ServiceRegistry &registry, const NumberSetting &setting, bool connected, BoardSerial board);

} // namespace orvato
