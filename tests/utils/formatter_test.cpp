/*
 * Pins down three ways of writing a double as text. The display form cuts digits without rounding,
 * the shortest form keeps every digit the value needs, and the two-decimal form rounds. Two tables
 * of inputs and expected texts share one case type, and the comparisons are made on std::string.
 */
#include "utils/formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using orvato::OrvatoFormatter;
using orvato::shortestDoubleText;

namespace {

struct FormatCase {
    double input;
    const char *expected;
};

class FormatterCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatterCases, FormatsAsDisplayText) {
    EXPECT_EQ(OrvatoFormatter::format(GetParam().input).toStdString(), GetParam().expected);
}

// For 0.03999999910593033 the first non-zero digit stands in the second place, and four digits
// from there give 0.03999. For 0.0000012345 it stands in the sixth, so four digits would need nine
// places; the cap of eight leaves 0.00000123.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatterCases,
    ::testing::Values(
        FormatCase{100.0, "100"}, FormatCase{229.0, "229"}, FormatCase{0.0, "0"},
        FormatCase{243.680908203125, "243.6809"},       // cut to four places, not rounded to 243.681
        FormatCase{0.5, "0.5"}, FormatCase{-0.5, "-0.5"},
        FormatCase{double(0.04f), "0.03999"},           // 0.03999999910593033: digits cut, never rounded up
        FormatCase{double(0.2f), "0.2"},                // 0.20000000298023224: trailing zeros dropped
        FormatCase{1.00000000001, "1"},                 // first significant digit beyond the eighth place
        FormatCase{0.000012345678, "0.00001234"},       // four digits after the first non-zero one
        FormatCase{0.0000012345, "0.00000123"},         // capped at eight places
        FormatCase{12.50, "12.5"}, FormatCase{-3.0, "-3"}, FormatCase{2774.5027, "2774.5027"},
        FormatCase{1.5e-7, "1.5e-7"},                   // exponent form below 1e-6
        FormatCase{1e21, "1e+21"},
        FormatCase{double(1.54e-43f), "1.5414e-43"},   // the exponent is kept, the mantissa's digits cut
        FormatCase{1.23456789e25, "1.2345e+25"}, FormatCase{-2.5e30, "-2.5e+30"}));

// Plain notation runs from 0.000001 up to but not including 1e21, which is why the 21-digit value
// below is still written out in full. Unlike the display form, a whole number keeps its ".0".
TEST(ShortestDoubleText, KeepsTheFractionOfIntegralValuesAndUsesExponentsAtTheEnds) {
    EXPECT_EQ(shortestDoubleText(229.0).toStdString(), "229.0");
    // Widening a float to double keeps the float's own error, which this form shows in full.
    EXPECT_EQ(shortestDoubleText(double(0.04f)).toStdString(), "0.03999999910593033");
    EXPECT_EQ(shortestDoubleText(0.000001).toStdString(), "0.000001");
    EXPECT_EQ(shortestDoubleText(1.5e-7).toStdString(), "1.5e-7");
    EXPECT_EQ(shortestDoubleText(1e21).toStdString(), "1e+21");
    EXPECT_EQ(shortestDoubleText(123456789012345680000.0).toStdString(), "123456789012345680000.0");
    EXPECT_EQ(shortestDoubleText(std::nan("")).toStdString(), "NaN");
    EXPECT_EQ(shortestDoubleText(-std::numeric_limits<double>::infinity()).toStdString(), "-Infinity");
}

class TwoDecimalsCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TwoDecimalsCases, RoundsToTwoDecimalsAndKeepsOne) {
    EXPECT_EQ(orvato::twoDecimalsText(GetParam().input).toStdString(), GetParam().expected);
}

// Rounding happens before the second decimal is dropped: 99.999 becomes 100.00 and then 100.0. The
// threshold case works out slightly below 90 because 0.1f is slightly above 0.1, and rounding
// brings it back.
INSTANTIATE_TEST_SUITE_P(
    Table, TwoDecimalsCases,
    ::testing::Values(
        FormatCase{90.0, "90.0"}, FormatCase{0.5, "0.5"}, FormatCase{12.345678, "12.35"},
        FormatCase{100.0 - double(0.1f) * 100, "90.0"},   // a threshold read back as single precision
        FormatCase{1.0 / 3, "0.33"}, FormatCase{2.0 / 3, "0.67"},
        FormatCase{0.004, "0.0"}, FormatCase{-0.004, "0.0"}, // no "-0.0"
        FormatCase{-1.25, "-1.25"}, FormatCase{99.999, "100.0"}, FormatCase{1234567.891, "1234567.89"}));

// The digit cutting must leave these words alone, as they hold neither a decimal point nor an
// exponent.
TEST(Formatter, NonFiniteValuesPassThroughUnchanged) {
    EXPECT_EQ(OrvatoFormatter::format(std::nan("")).toStdString(), "NaN");
    EXPECT_EQ(OrvatoFormatter::format(std::numeric_limits<double>::infinity()).toStdString(), "Infinity");
}

} // namespace
