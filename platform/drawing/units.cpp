/*
 * units.cpp - distances shown and read in the drawing's linear units
 * (LUNITS 1..5) and precision (LUPREC), for ads_rtos and ads_distof.
 *
 * The formats follow the host's: scientific "1.5000E+01", decimal
 * "15.0000", engineering "1'-2.5000\"", architectural "1'-2 1/2\"" and
 * fractional "14 1/2", the fractions reduced and their denominator 2^LUPREC.
 * Whatever rtos writes, distof reads back in the same mode.
 */
#include "platform/drawing/units.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>


namespace platform {

namespace {

// Longest text ads_rtos hands out (without the terminator); the host's
// callers give buffers of at least 133 bytes.
const size_t kMaxText = 127;
// Largest magnitude that the fraction modes can count in 1/256 inches.
const double kMaxFractional = 1e15;

std::string fraction(int64_t num, int64_t den) {
    while (num % 2 == 0 && den % 2 == 0) {
        num /= 2;
        den /= 2;
    }
    return std::to_string(num) + "/" + std::to_string(den);
}

std::string fixed(double v, int prec) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", prec, v);
    return buf;
}

} // namespace

bool formatDistance(double value, int units, int precision, std::string &out) {
    if (!std::isfinite(value) || units < 1 || units > 5)
        return false;
    if (precision < 0)
        precision = 0;
    if (precision > 8)
        precision = 8;
    bool negative = value < 0;
    double a = std::fabs(value);
    std::string text;
    switch (units) {
    case 1: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", precision, a);
        text = buf;
        break;
    }
    case 2:
        text = fixed(a, precision);
        break;
    case 3: {
        if (a >= kMaxFractional)
            return false;
        // Round the inches first so that 11.99999 inches become the next foot.
        double scale = std::pow(10.0, precision);
        double total = std::round(a * scale) / scale;
        double feet = std::floor(total / 12.0);
        double inches = total - feet * 12.0;
        if (inches < 0)
            inches = 0;
        std::string in = fixed(inches, precision);
        if (std::strtod(in.c_str(), nullptr) >= 12.0) {
            feet += 1;
            in = fixed(0.0, precision);
        }
        text = fixed(feet, 0) + "'-" + in + "\"";
        break;
    }
    case 4:
    case 5: {
        if (a >= kMaxFractional)
            return false;
        int64_t den = int64_t(1) << precision;
        int64_t n = int64_t(std::llround(a * double(den)));
        if (units == 4) {
            int64_t perFoot = 12 * den;
            int64_t feet = n / perFoot, rest = n % perFoot;
            int64_t inches = rest / den, frac = rest % den;
            text = std::to_string(feet) + "'-" + std::to_string(inches);
            if (frac)
                text += " " + fraction(frac, den);
            text += "\"";
        } else {
            int64_t whole = n / den, frac = n % den;
            if (frac == 0)
                text = std::to_string(whole);
            else if (whole == 0)
                text = fraction(frac, den);
            else
                text = std::to_string(whole) + " " + fraction(frac, den);
        }
        break;
    }
    }
    if (negative) {
        // No "-0.0000": a value that rounds to zero shows without a sign.
        // In scientific form only the mantissa counts.
        std::string digits = units == 1 ? text.substr(0, text.find('E')) : text;
        if (digits.find_first_of("123456789") != std::string::npos)
            text = "-" + text;
    }
    if (text.size() > kMaxText)
        return false;
    out = text;
    return true;
}

namespace {

struct Scanner {
    const std::string &s;
    size_t i = 0;
    explicit Scanner(const std::string &text) : s(text) {}
    bool at(char c) const { return i < s.size() && s[i] == c; }
    bool digit(size_t k) const { return k < s.size() && std::isdigit((unsigned char)s[k]); }
    bool end() const { return i >= s.size(); }
};

// An unsigned decimal or scientific number.  isInteger tells whether it was
// digits alone (a fraction's numerator or a mixed number's whole part).
bool readNumber(Scanner &sc, double &v, bool &isInteger) {
    size_t start = sc.i, k = sc.i;
    bool digits = false;
    while (sc.digit(k)) {
        ++k;
        digits = true;
    }
    isInteger = true;
    if (k < sc.s.size() && sc.s[k] == '.') {
        isInteger = false;
        ++k;
        while (sc.digit(k)) {
            ++k;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (k < sc.s.size() && (sc.s[k] == 'e' || sc.s[k] == 'E')) {
        size_t e = k + 1;
        if (e < sc.s.size() && (sc.s[e] == '+' || sc.s[e] == '-'))
            ++e;
        if (sc.digit(e)) {
            while (sc.digit(e))
                ++e;
            k = e;
            isInteger = false;
        }
    }
    v = std::strtod(sc.s.substr(start, k - start).c_str(), nullptr);
    sc.i = k;
    return true;
}

// "N/D" right at the scanner, N and D digits.
bool readFractionPart(Scanner &sc, double &v) {
    size_t save = sc.i;
    double num, den;
    bool numInt, denInt;
    if (!readNumber(sc, num, numInt) || !numInt || !sc.at('/')) {
        sc.i = save;
        return false;
    }
    ++sc.i;
    if (!readNumber(sc, den, denInt) || !denInt || den == 0) {
        sc.i = save;
        return false;
    }
    v = num / den;
    return true;
}

// A number, a fraction "N/D", or a mixed number "W N/D" / "W-N/D".
bool readQuantity(Scanner &sc, double &v) {
    size_t save = sc.i;
    if (readFractionPart(sc, v))
        return true;
    bool isInteger;
    if (!readNumber(sc, v, isInteger))
        return false;
    if (isInteger && (sc.at(' ') || sc.at('-'))) {
        size_t afterWhole = sc.i;
        ++sc.i;
        while (sc.at(' '))
            ++sc.i;
        double frac;
        if (readFractionPart(sc, frac)) {
            v += frac;
            return true;
        }
        sc.i = afterWhole;
    }
    (void)save;
    return true;
}

} // namespace

bool readDistance(const std::string &text, int units, double &value) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace((unsigned char)text[b]))
        ++b;
    while (e > b && std::isspace((unsigned char)text[e - 1]))
        --e;
    std::string t = text.substr(b, e - b);
    Scanner sc(t);
    double sign = 1;
    if (sc.at('-') || sc.at('+')) {
        if (sc.at('-'))
            sign = -1;
        ++sc.i;
    }
    double v = 0;
    if (!readQuantity(sc, v))
        return false;
    bool feetInches = units == 3 || units == 4;
    if (feetInches && sc.at('\'')) {
        ++sc.i;
        double feet = v;
        v = feet * 12.0;
        if (sc.at('-'))
            ++sc.i;
        while (sc.at(' '))
            ++sc.i;
        if (!sc.end()) {
            double inches;
            if (!readQuantity(sc, inches))
                return false;
            v += inches;
            if (sc.at('"'))
                ++sc.i;
        }
    } else if (feetInches && sc.at('"')) {
        ++sc.i;
    }
    if (!sc.end() || !std::isfinite(v))
        return false;
    value = sign * v;
    return true;
}

} // namespace platform
