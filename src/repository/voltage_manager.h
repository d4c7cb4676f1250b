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

    // Reads configuration word 2 (tried a few times, 500 ms apart) so that the
    // first conversions already use the board's sensing bits, then follows them
    // until dispose(). Until a read succeeds the bits are unknown: no voltage
    // is converted, read or written with another board's bits or defaults.
    QCoro::Task<void> initialize();
    bool sensingKnown() const { return _seenPair; }
    // The bits as known, or read once now when not yet known; false when still unknown.
    QCoro::Task<bool> ensureSensingKnown();
    // Why no voltage is converted now.
    static QString sensingUnknownMessage();
    // The conversions of one rule, for a word 2 read by someone else (the report).
    static double readCorrection(double raw, bool gain, bool winding, double conversion);
    double conversionRate() const { return _voltageSensingConversion; }
    void dispose();

    QCoro::Task<BoardResult<double>> getVoltageValue();
    QCoro::Task<BoardResult<Unit>> setVoltageValue(double volts, BoardSerial board);
    QCoro::Task<BoardResult<bool>> getVoltageEnabled();
    QCoro::Task<BoardResult<Unit>> setVoltageEnabled(bool enabled, BoardSerial board);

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
    Clock &_clock;
    ConfigurationManager &_configurationManager;
    RegisterStream::Subscription _sensingStreamSubscription;
    double _voltageSensingConversion;
    bool _sensingGain = false;
    bool _sensingWinding = false;
    bool _seenPair = false;
    int _generation = 0; // moves on at every initialize() and dispose()
};

} // namespace orvato
