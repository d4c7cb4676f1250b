/*
 * Converts reals through the bit pattern of a 32-bit float, so fromDouble rounds to single
 * precision; 1.0 becomes 0x3F800000.
 */
#include "model/long_word.h"

#include <bit>

namespace orvato {

LongWord LongWord::fromDouble(double x) { return LongWord(std::bit_cast<quint32>(static_cast<float>(x))); }

double LongWord::toDouble() const { return double(std::bit_cast<float>(_u)); }

} // namespace orvato
