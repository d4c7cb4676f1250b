// The settings that are switches in configuration word 1, with an optional
// choice shown while the switch is on, described once each: the question,
// the choices, how the bits read and how they are written, and how long a
// save's outcome stays. Read-only data; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

#include "model/config_data.h"

namespace orvato {

struct SwitchSetting {
    QString key;      // names the setting in logs and tests
    QString question; // the switch's text
    // Shown while the switch is on; empty for a setting without a choice.
    QStringList choices;
    bool (*isOn)(const Config1Data &word) = nullptr;
    int (*choiceOf)(const Config1Data &word) = nullptr;
    // The bits of the switch, and those of the choice; each written only when touched.
    Config1Data (*turn)(Config1Data word, bool on) = nullptr;
    Config1Data (*choose)(Config1Data word, int choice) = nullptr;
    std::chrono::milliseconds outcomeShown{2000};
};

const SwitchSetting &frequencySetting();
const SwitchSetting &lamsSetting();
QList<const SwitchSetting *> switchSettings();

} // namespace orvato
