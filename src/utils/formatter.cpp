#include "utils/formatter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace orvato {

namespace {

// Exponent form as "1.5e-7" / "1e+21": no zero padding, sign shown for positive exponents.
std::string exponentText(double x) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    char sign = '+';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
        sign = exp[0];
        exp.erase(0, 1);
    }
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    return mantissa + "e" + sign + exp;
}

} // namespace

QString shortestDoubleText(double x) {
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double mag = std::fabs(x);
    if (mag != 0.0 && (mag < 1e-6 || mag >= 1e21)) return QString::fromStdString(exponentText(x));

    // The shortest digits come from the scientific form; placing the point by
    // hand pads large values with zeros instead of printing their exact binary value.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
    const std::string s(buf, r.ptr);
    const auto e = s.find('e');
    std::string digits;
    for (char c : s.substr(0, e))
        if (c != '.') digits += c;
    const int exponent = std::stoi(s.substr(e + 1));

    std::string intPart, fracPart;
    if (exponent >= 0) {
        const std::size_t intLen = std::size_t(exponent) + 1;
        if (digits.size() <= intLen) {
            intPart = digits + std::string(intLen - digits.size(), '0');
        } else {
            intPart = digits.substr(0, intLen);
            fracPart = digits.substr(intLen);
        }
    } else {
        intPart = "0";
        fracPart = std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
    if (fracPart.empty()) fracPart = "0";
    const std::string sign = std::signbit(x) ? "-" : "";
    return QString::fromStdString(sign + intPart + "." + fracPart);
}

QString OrvatoFormatter::format(double x) {
    const QString text = shortestDoubleText(x);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString integerPart = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    if (fraction == QLatin1String("0")) return integerPart;

    qsizetype k = 0;
    while (k < fraction.size() && fraction[k] == QLatin1Char('0')) ++k;
    const qsizetype n = std::min({k + 4, qsizetype(8), fraction.size()});
    QString kept = fraction.left(n);
    while (kept.size() > 1 && kept.endsWith(QLatin1Char('0'))) kept.chop(1);

    bool allZero = true;
    for (QChar c : kept) allZero = allZero && c == QLatin1Char('0');
    if (allZero) return integerPart;
    return integerPart + QLatin1Char('.') + kept;
}

} // namespace orvato
