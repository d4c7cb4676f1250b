/*
 * Covers small helpers for reading and comparing values: strict integer parsing, a 32-bit binary
 * text, near-equality of doubles and cutting a list into pieces. Integer parsing comes in two
 * forms, one answering nullopt and one throwing, and a single table holds both to the same
 * verdict.
 */
#include "utils/parsing.h"

#include <gtest/gtest.h>

#include <QList>

#include <cmath>
#include <vector>

using namespace orvato;

namespace {

struct IntCase {
    const char *text;
    std::optional<qint64> expected;
};

class ParseIntCases : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseIntCases, ParsesDecimalAndHexOrRejects) {
    const auto &c = GetParam();
    // Decoding as UTF-8 matters for the last case, whose Arabic digits are refused although
    // Unicode counts them as digits.
    EXPECT_EQ(tryParseInt(QString::fromUtf8(c.text)), c.expected);
    if (c.expected) {
        EXPECT_EQ(parseInt(QString::fromUtf8(c.text)), *c.expected);
    } else {
        EXPECT_THROW(parseInt(QString::fromUtf8(c.text)), FormatException);
    }
}

// Blanks are allowed around the number but not inside it, and a sign goes before the 0x. The
// smallest value needs care: its magnitude, 9223372036854775808, does not fit a qint64, so it
// cannot be read as a positive number and then negated.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseIntCases,
    ::testing::Values(IntCase{"10", 10}, IntCase{"0x0A", 10}, IntCase{"0X1f", 31}, IntCase{"  42 ", 42}, IntCase{"-7", -7},
                      IntCase{"+7", 7}, IntCase{"-0x10", -16}, IntCase{"0", 0}, IntCase{"9223372036854775807", 9223372036854775807LL},
                      IntCase{"-9223372036854775808", std::numeric_limits<qint64>::min()},
                      IntCase{"9223372036854775808", std::nullopt}, IntCase{"ten", std::nullopt}, IntCase{"", std::nullopt},
                      IntCase{"0x", std::nullopt}, IntCase{"1.5", std::nullopt}, IntCase{"1 2", std::nullopt},
                      IntCase{"--1", std::nullopt}, IntCase{"0xG1", std::nullopt}, IntCase{"١٢", std::nullopt}));

TEST(BinaryString, WritesEightGroupsOfFourEachFollowedByABlank) {
    EXPECT_EQ(toBinaryString(5).toStdString(), "0000 0000 0000 0000 0000 0000 0000 0101 ");
    EXPECT_EQ(toBinaryString(0x80000001).toStdString(), "1000 0000 0000 0000 0000 0000 0000 0001 ");
    EXPECT_EQ(toBinaryString(-1).toStdString(), "1111 1111 1111 1111 1111 1111 1111 1111 ");
    // Only the low 32 bits are written, so the bit above them is lost and 3 remains.
    EXPECT_EQ(toBinaryString(0x1'0000'0003LL).toStdString(), "0000 0000 0000 0000 0000 0000 0000 0011 ");
    // Eight groups of four digits and a blank make 40.
    EXPECT_EQ(toBinaryString(0).size(), 40);
}

TEST(ApproximateEquality, IsStrictlyBelowTheLimitAndFalseForNaN) {
    // A difference of exactly the limit, 0.0001, already counts as unequal.
    EXPECT_FALSE(isApproximatelyEqualTo(0.0, 0.0001));
    EXPECT_FALSE(isApproximatelyEqualTo(1.0, 1.0002));
    EXPECT_TRUE(isApproximatelyEqualTo(1.0, 1.00009));
    EXPECT_TRUE(isApproximatelyEqualTo(1.00009, 1.0));
    EXPECT_TRUE(isApproximatelyEqualTo(double(0.6f), 0.6));
    EXPECT_FALSE(isApproximatelyEqualTo(std::nan(""), std::nan("")));
    EXPECT_FALSE(isApproximatelyEqualTo(1.0, std::nan("")));
}

TEST(Slices, CutsIntoPiecesWithAShorterLastOne) {
    const std::vector<int> five{1, 2, 3, 4, 5};
    const auto pieces = slices(five, 2);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], (std::vector<int>{1, 2}));
    EXPECT_EQ(pieces[1], (std::vector<int>{3, 4}));
    EXPECT_EQ(pieces[2], (std::vector<int>{5}));

    const QList<int> exact{1, 2, 3, 4};
    // An even split adds no empty piece at the end.
    EXPECT_EQ(slices(exact, 2).size(), 2u);
    EXPECT_TRUE(slices(QList<int>{}, 3).empty());
    EXPECT_EQ(slices(five, 10).size(), 1u);
}

// A step of zero would never reach the end of the list.
TEST(Slices, RejectsALengthBelowOne) {
    EXPECT_THROW(slices(std::vector<int>{1}, 0), std::out_of_range);
    EXPECT_THROW(slices(std::vector<int>{1}, -1), std::out_of_range);
}

} // namespace
