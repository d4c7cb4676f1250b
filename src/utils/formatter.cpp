#include "utils/formatter.h"

#include <charconv>
#include <cmath>
#include <string>
#include <algorithm>

namespace orvato {

namespace {
QString cutFraction(const QString &text);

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

char *writeShortestDouble(char *p, double x) {
    auto put = [&p](const char *text) {
        while (*text) *p++ = *text++;
        return p;
    };
    if (std::isnan(x)) return put("NaN");
    if (std::isinf(x)) return put(x > 0 ? "Infinity" : "-Infinity");
    const double mag = std::fabs(x);
    if (mag != 0.0 && (mag < 1e-6 || mag >= 1e21)) {
        const std::string e = exponentText(x);
        return put(e.c_str());
    }
    if (mag < 9007199254740992.0) {
        // Below 2^53 the positional form's digits are the shortest ones (the
        // common case, and the cheaper one).
        char *const start = p;
        p = std::to_chars(p, p + 40, x, std::chars_format::fixed).ptr;
        if (std::find(start, p, '.') == p) {
            *p++ = '.';
            *p++ = '0';
        }
        return p;
    }
    // The shortest digits come from the scientific form; placing the point by
    // hand pads large values with zeros instead of printing their exact binary value.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
    const char *e = std::find(buf, r.ptr, 'e');
    char digits[24];
    int n = 0;
    for (const char *c = buf; c < e; ++c)
        if (*c != '.') digits[n++] = *c;
    int exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, exponent);

    if (std::signbit(x)) *p++ = '-';
    if (exponent >= 0) {
        const int intLen = exponent + 1;
        for (int i = 0; i < intLen; ++i) *p++ = i < n ? digits[i] : '0';
        *p++ = '.';
        if (n > intLen) {
            for (int i = intLen; i < n; ++i) *p++ = digits[i];
        } else {
            *p++ = '0';
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -exponent - 1; ++i) *p++ = '0';
        for (int i = 0; i < n; ++i) *p++ = digits[i];
    }
    return p;
}

QString shortestDoubleText(double x) {
    char buf[48];
    char *end = writeShortestDouble(buf, x);
    return QString::fromLatin1(buf, end - buf);
}

QString measurementNumberText(double x) { return QString::number(x, 'f', 2); }

QString twoDecimalsText(double x) {
    if (!std::isfinite(x)) return shortestDoubleText(x);
    // + 0.0 turns a negative zero into "0.0".
    return shortestDoubleText(std::round(x * 100) / 100 + 0.0);
}

QString OrvatoFormatter::format(double x) {
    QString text = shortestDoubleText(x);
    // An exponent stays as it is; the cut applies to the digits before it.
    QString exponent;
    if (const qsizetype e = text.indexOf(QLatin1Char('e')); e >= 0) {
        exponent = text.mid(e);
        text.truncate(e);
    }
    return cutFraction(text) + exponent;
}

namespace {
// At most four significant fractional digits after the first non-zero one.
QString cutFraction(const QString &text) {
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

} // namespace

} // namespace orvato
