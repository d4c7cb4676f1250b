/*
 * Checks a 32-bit word that can be built from registers, integers or a real and read back in each
 * of those forms. All views share the same four bytes, so the conversion table builds a word in
 * one way and reads it as unsigned and as signed. The bit tests cover masks wider than the word
 * and show that changing a bit yields a new value.
 */
#include "model/long_word.h"

#include <gtest/gtest.h>

#include <array>

using orvato::LongWord;

namespace {

TEST(LongWord, HoldsFourBytesMostSignificantFirst) {
    const LongWord w = LongWord::fromUInt(0x12345678);
    EXPECT_EQ(w.bytes(), (std::array<quint8, 4>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(w.lowRegister(), 0x5678);
    EXPECT_EQ(w.highRegister(), 0x1234);
    // The low register comes first in the arguments, although the high one holds the first two
    // bytes.
    EXPECT_EQ(LongWord::fromRegisters(0x5678, 0x1234), w);
}

struct Conversion {
    LongWord word;
    quint32 u;
    qint32 i;
};

class Conversions : public ::testing::TestWithParam<Conversion> {};

TEST_P(Conversions, ReadTheSameFourBytes) {
    EXPECT_EQ(GetParam().word.toUInt(), GetParam().u);
    EXPECT_EQ(GetParam().word.toInt(), GetParam().i);
}

// -1 and 4294967295 are the same bits, 0xFFFFFFFF. A real is stored as its single-precision
// pattern, so 229.0 reads as 0x43650000 and not as 229. The smallest int is written -2147483647 -
// 1 because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Table, Conversions,
                         ::testing::Values(Conversion{LongWord::fromInt(-1), 4294967295u, -1},
                                           Conversion{LongWord::fromUInt(4294967295LL), 4294967295u, -1},
                                           Conversion{LongWord::fromInt(-2147483648LL), 0x80000000u, -2147483647 - 1},
                                           Conversion{LongWord::fromUInt(0x1'0000'0005LL), 5u, 5},   // only the low 32 bits
                                           Conversion{LongWord::fromDouble(229.0), 0x43650000u, 0x43650000},
                                           Conversion{LongWord::fromDouble(0.04), 0x3D23D70Au, 0x3D23D70A},
                                           Conversion{LongWord::fromDouble(-2.0), 0xC0000000u, qint32(0xC0000000u)}));

TEST(LongWord, RealsAreSinglePrecisionWidenedToDouble) {
    // 0.04 has no exact single-precision form; widening keeps the rounded value, about 9e-10 below
    // 0.04.
    EXPECT_DOUBLE_EQ(LongWord::fromDouble(0.04).toDouble(), 0.03999999910593033);
    EXPECT_EQ(LongWord::fromUInt(0x4373AE50).toDouble(), double(243.680908203125f));
    EXPECT_EQ(LongWord::fromUInt(0x3F800000).toDouble(), 1.0);
}

TEST(LongWord, CheckMaskNeedsEveryBitOfTheMask) {
    // 0x97 holds all bits of 0x96; 0x94 lacks the bit of value 2 and fails though the others
    // match. An empty mask asks for nothing and passes.
    EXPECT_TRUE(LongWord::fromUInt(0x97).checkMask(0x96));
    EXPECT_FALSE(LongWord::fromUInt(0x94).checkMask(0x96));
    EXPECT_TRUE(LongWord::fromUInt(0).checkMask(0));
    // The mask is not cut to 32 bits: bit 32 can never be set in the word, and -1 has such high
    // bits too.
    EXPECT_FALSE(LongWord::fromUInt(0xFFFFFFFF).checkMask(0x1'0000'0000LL));
    EXPECT_FALSE(LongWord::fromUInt(0xFFFFFFFF).checkMask(-1));
    EXPECT_TRUE(LongWord::fromUInt(0x80000000).getBit(31));
    EXPECT_FALSE(LongWord::fromUInt(0x7FFFFFFF).getBit(31));
    EXPECT_TRUE(LongWord::fromUInt(1).getBit(0));
}

TEST(LongWord, SetBitReturnsANewWordAndLeavesTheOriginal) {
    const LongWord zero = LongWord::fromUInt(0);
    const LongWord eight = zero.setBit(3, true);
    EXPECT_EQ(eight.toUInt(), 8u);
    EXPECT_EQ(zero.toUInt(), 0u);
    EXPECT_EQ(eight.setBit(3, true).toUInt(), 8u);
    EXPECT_EQ(eight.setBit(3, false).toUInt(), 0u);
    EXPECT_EQ(eight.toUInt(), 8u);
    EXPECT_EQ(zero.setBit(31, true).toUInt(), 0x80000000u);
    EXPECT_EQ(LongWord::fromUInt(0xFFFFFFFF).setBit(0, false).toUInt(), 0xFFFFFFFEu);
}

} // namespace
