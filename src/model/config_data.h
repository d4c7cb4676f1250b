// The two configuration bit words with one accessor per known bit. Immutable
// value types: every copy method returns a new word. Any thread.
#pragma once

#include "model/long_word.h"

namespace orvato {

class Config1Data {
public:
    explicit Config1Data(LongWord word = {}) : _word(word) {}
    LongWord word() const { return _word; }

    bool isTrimmerVoltEnable() const { return _word.getBit(1); }
    bool isTrimmerDroopEnable() const { return _word.getBit(2); }
    bool isTrimmerStabEnable() const { return _word.getBit(3); }
    bool isTrimmerAmpEnable() const { return _word.getBit(4); }
    bool isJpFreq1Enable() const { return _word.getBit(7); }
    bool isJpFreq2Enable() const { return _word.getBit(8); }
    bool isLamSwitchEnable() const { return _word.getBit(10); }
    bool isDroopSwitchEnable() const { return _word.getBit(11); }
    bool isJpAutotuningEn() const { return _word.getBit(12); }
    bool is60hz() const { return _word.getBit(22); }
    bool getLams() const { return _word.getBit(25); }
    bool isDroopEnable() const { return _word.getBit(26); }
    bool isAutotuning() const { return _word.getBit(28); }
    // The hardware droop trimmer is three bits that move together: connected
    // with bits 2 and 11 clear and bit 26 set.
    bool isDroopTrimmerConnected() const { return !isTrimmerDroopEnable() && !isDroopSwitchEnable() && isDroopEnable(); }

    Config1Data copyWithTrimmerVoltEnable(bool v) const { return with(1, v); }
    Config1Data copyWithTrimmerDroopEnable(bool v) const { return with(2, v); }
    Config1Data copyWithTrimmerStabEnable(bool v) const { return with(3, v); }
    Config1Data copyWithTrimmerAmpEnable(bool v) const { return with(4, v); }
    Config1Data copyWithJpFreq1Enable(bool v) const { return with(7, v); }
    Config1Data copyWithJpFreq2Enable(bool v) const { return with(8, v); }
    // Always disconnects the hardware LAMS switch.
    Config1Data copyWithLamSwitchEnable() const { return with(10, false); }
    Config1Data copyWithDroopSwitchEnable(bool v) const { return with(11, v); }
    Config1Data copyWithJpAutotuningEn(bool v) const { return with(12, v); }
    Config1Data copyWith60hz(bool v) const { return with(22, v); }
    Config1Data copyWithLams(bool v) const { return with(25, v); }
    Config1Data copyWithDroopEnable(bool v) const { return with(26, v); }
    Config1Data copyWithAutotuning(bool v) const { return with(28, v); }
    Config1Data copyWithDroopTrimmerConnected(bool v) const { return copyWithTrimmerDroopEnable(!v).copyWithDroopSwitchEnable(!v).copyWithDroopEnable(v); }

    bool operator==(const Config1Data &) const = default;

private:
    Config1Data with(int bit, bool v) const { return Config1Data(_word.setBit(bit, v)); }
    LongWord _word;
};

class Config2Data {
public:
    explicit Config2Data(LongWord word = {}) : _word(word) {}
    LongWord word() const { return _word; }

    // 1 = high scale (150 V - 405 V), 0 = low scale (55 V - 150 V).
    bool getSensingGain() const { return _word.getBit(11); }
    // 0 doubles the voltages.
    bool getSensingWinding() const { return _word.getBit(12); }
    Config2Data copyWithSensingGain(bool v) const { return Config2Data(_word.setBit(11, v)); }

    bool operator==(const Config2Data &) const = default;

private:
    LongWord _word;
};

} // namespace orvato
