// The regulator's voltage set point in volts: conversion from and to the board
// value following configuration word 2, the allowed range, and the hardware
// voltage trimmer switch. UI thread.
#pragma once

#include <QObject>

#include "repository/configuration_manager.h"

namespace orvato {

class VoltageManager : public QObject {
    Q_OBJECT
public:
    explicit VoltageManager(ServiceRegistry &registry);

    // Reads configuration word 2 once, so that the first conversions already use
    // the board's sensing bits, then follows them until dispose(). A failed first
    // read leaves the flags as they were.
    QCoro::Task<void> initialize();
    void dispose();

    QCoro::Task<BoardResult<double>> getVoltageValue();
    QCoro::Task<BoardResult<Unit>> setVoltageValue(double volts);
    QCoro::Task<BoardResult<bool>> getVoltageEnabled();
    QCoro::Task<BoardResult<Unit>> setVoltageEnabled(bool enabled);

    double getVoltageValueReadCorrection(double raw) const;
    double getVoltageValueWriteCorrection(double volts) const;
    double minVoltage() const;
    double maxVoltage() const;

    bool sensingGain() const { return _sensingGain; }
    bool sensingWinding() const { return _sensingWinding; }

private:
    void onConfig2(const ConfigurationManager::Config2Event &event);

    const BoardConfiguration &_config;
    BoardRepository &_repository;
    ConfigurationManager &_configurationManager;
    RegisterStream::Subscription _sensingStreamSubscription;
    double _voltageSensingConversion;
    bool _sensingGain = false;
    bool _sensingWinding = false;
    bool _seenPair = false;
    int _generation = 0; // moves on at every initialize() and dispose()
};

} // namespace orvato
