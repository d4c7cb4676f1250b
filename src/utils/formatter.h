// Display text of numbers read from the board. Pure functions; any thread.
#pragma once

#include <QString>

namespace orvato {

struct OrvatoFormatter {
    // Shortest round-trip text of x with at most four significant fractional
    // digits after the first non-zero one (eight places at most), digits cut, never rounded.
    static QString format(double x);
};

// The shortest text that reads back as the same double, with the ".0" of
// integral values and exponent form below 1e-6 and from 1e21 on.
QString shortestDoubleText(double x);
// x rounded to two decimals, in its shortest text but with one decimal at
// least: 90.0, 0.5, 12.35. For values set by hand in steps of a tenth.
QString twoDecimalsText(double x);
// A measured value (volts, hertz, excitation) as the dashboard's cards, the
// archive and the report write it: two decimals.
QString measurementNumberText(double x);
// The same text written into out at p (at least 40 bytes free); returns the end.
char *writeShortestDouble(char *p, double x);

} // namespace orvato
