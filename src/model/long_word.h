// An immutable 32-bit value as exchanged with the board: four bytes, most
// significant first, read as unsigned, signed or single-precision real.
// Value type; any thread.
#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>

namespace orvato {

class LongWord {
public:
    constexpr LongWord() = default;

    static constexpr LongWord fromUInt(qint64 v) { return LongWord(quint32(quint64(v) & 0xFFFFFFFFu)); }
    static constexpr LongWord fromInt(qint64 v) { return fromUInt(v); }
    static LongWord fromDouble(double x);

    constexpr quint32 toUInt() const { return _u; }
    constexpr qint32 toInt() const { return qint32(_u); }
    double toDouble() const;

    std::array<quint8, 4> bytes() const { return {quint8(_u >> 24), quint8(_u >> 16), quint8(_u >> 8), quint8(_u)}; }
    quint16 lowRegister() const { return quint16(_u & 0xFFFFu); }
    quint16 highRegister() const { return quint16(_u >> 16); }
    static constexpr LongWord fromRegisters(quint16 low, quint16 high) { return LongWord(quint32(low) | (quint32(high) << 16)); }

    // True when every bit of mask is set; a mask with bits above bit 31 (or negative) is never satisfied.
    constexpr bool checkMask(qint64 mask) const {
        if (mask < 0 || mask > 0xFFFFFFFFll) return false;
        return (quint64(_u) & quint64(mask)) == quint64(mask);
    }
    constexpr bool getBit(int n) const { return checkMask(qint64(1) << n); }
    constexpr LongWord setBit(int n, bool value) const {
        const quint32 bit = quint32(1) << n;
        return LongWord(value ? (_u | bit) : (_u & ~bit));
    }

    constexpr bool operator==(const LongWord &) const = default;

private:
    constexpr explicit LongWord(quint32 u) : _u(u) {}
    quint32 _u = 0;
};

} // namespace orvato
