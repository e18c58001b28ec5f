/*
 * Formats doubles for the program's files. AppendNumberText rounds once to 15 significant digits
 * through to_chars in scientific form, then lays the digits out in plain or exponent form.
 * NumberText and ImageIndexText build on it, the latter after zero padding.
 */
#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tower {

void AppendNumberText(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    if (value == 0) {
        out += '0';
        return;
    }
    // Round to 15 significant digits once: d.dddddddddddddde[+-]x
    char buf[40];
    // Precision 14 after the point means 15 significant digits. The exponent read below is that of
    // the rounded value, so 999999999999999.9 becomes 1.00000000000000e+15 and takes exponent
    // form.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t epos = sci.find('e');
    const int exponent = std::atoi(std::string(sci.substr(epos + 1)).c_str());
    std::string_view mant = sci.substr(0, epos);
    if (mant.front() == '-') {
        out += '-';
        mant.remove_prefix(1);
    }
    // Significant digits without the point, trailing zeros dropped.
    std::string digits;
    digits.reserve(15);
    for (char c : mant) {
        if (c != '.') digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        const int mag = std::abs(exponent);
        if (mag < 10) out += '0';
        out += std::to_string(mag);
        return;
    }
    if (exponent < 0) {
        out += "0.";
        // Below 1, the point is followed by -exponent-1 zeros: 0.00123 has exponent -3, which
        // gives "0.", two zeros, then "123".
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    // All digits lie before the point, padded with zeros: 1.5e3 gives digits "15" and intDigits 4,
    // so the text is "1500".
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits);
        out += '.';
        out.append(digits, intDigits);
    }
}

std::string NumberText(double value) {
    std::string out;
    AppendNumberText(out, value);
    return out;
}

std::string ImageIndexText(double index) {
    std::string text;
    if (index >= 0 && index < 10) {
        text = "00";
    } else if (index >= 10 && index < 100) {
        text = "0";
    }
    AppendNumberText(text, index);
    return text;
}

}  // namespace tower
