// The settings that are one number in one register, edited with a slider or
// typed, described once each: register, scale, unit, range, the hardware
// trimmer switch of configuration word 1 and its question. Read-only data;
// any thread.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "model/config_data.h"

namespace orvato {

class BoardConfiguration;

// A hardware trimmer on the board that, while connected, sets the value instead.
struct TrimmerSwitch {
    bool (Config1Data::*isConnected)() const;
    Config1Data (Config1Data::*connect)(bool connected) const;
    // Asked before the trimmer is connected again.
    QString questionTitle;
    QString questionMessage;
};

struct NumberSetting {
    QString key;   // names the setting in logs and tests
    QString title; // the slider's title
    QString unit;
    int (BoardConfiguration::*registerAddress)() const = nullptr;
    // Shown value = register value × scale.
    double scale = 1;
    // The range of the slider and of a typed value, in shown units; the only
    // place it is written.
    double min = 0;
    double max = 100;
    // One click on the slider's track, one arrow key.
    double step = 0.1;
    // The voltage: conversion and range follow the sensing bits of
    // configuration word 2 instead of scale, min and max.
    bool followsSensingScale = false;
    std::optional<TrimmerSwitch> trimmer;
};

const NumberSetting &voltageSetting();
const NumberSetting &droopSetting();
const NumberSetting &overExcitationSetting();
const NumberSetting &softStartSetting();
QList<const NumberSetting *> numberSettings();

// A setting's value as the header of its slider shows it: one decimal, then
// the unit after a space when there is one ("230.0 V", "12.5"). The report
// and every screen of a setting write its values with this alone.
QString settingValueText(double value, const QString &unit);
// A setting's range in the same form: "150.0 to 405.0 V".
QString settingRangeText(double min, double max, const QString &unit);

} // namespace orvato
