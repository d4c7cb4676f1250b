// Small text and number helpers shared by the whole program. Pure; any thread.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvato {

// Thrown by parseInt for a text that spells no integer.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The integer a text spells: decimal, or hexadecimal after "0x", with an
// optional sign; surrounding blanks are ignored. Nullopt for anything else.
std::optional<qint64> tryParseInt(const QString &text);

// Like tryParseInt, but throws FormatException for a text that spells no integer.
qint64 parseInt(const QString &text);

// The low 32 bits, most significant first, in eight groups of four, each followed by a blank.
QString toBinaryString(qint64 value);

// True when the reals differ by less than 0.0001; false when either is not a number.
bool isApproximatelyEqualTo(double a, double b);

// The list cut into consecutive pieces of n elements, the last one shorter.
// Throws std::out_of_range for n below 1.
template <typename Container>
std::vector<Container> slices(const Container &list, qsizetype n) {
    if (n < 1) throw std::out_of_range("RangeError (length): Invalid value: Not greater than or equal to 1");
    std::vector<Container> out;
    const qsizetype size = qsizetype(list.size());
    for (qsizetype start = 0; start < size; start += n) {
        const qsizetype end = std::min(size, start + n);
        out.emplace_back(list.begin() + start, list.begin() + end);
    }
    return out;
}

} // namespace orvato
