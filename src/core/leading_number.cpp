#include "core/leading_number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace tower {

namespace {

// Letters compared without the locale's case rules.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Walks the text, skipping blanks, tabs and line feeds.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) { skip(); }
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    void advance() {
        ++pos_;
        skip();
    }

private:
    void skip() {
        while (pos_ < text_.size() && isSkipped(text_[pos_])) ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

double radixNumber(Cursor& cur, int radix) {
    double value = 0;
    for (;;) {
        const char c = AsciiUpper(cur.peek());
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= radix) break;
        value = value * radix + digit;
        cur.advance();
    }
    return value;
}

}  // namespace

double LeadingNumber(std::string_view text) {
    Cursor cur(text);
    if (cur.peek() == '&') {
        cur.advance();
        const char kind = AsciiUpper(cur.peek());
        if (kind == 'H') {
            cur.advance();
            return radixNumber(cur, 16);
        }
        if (kind == 'O') {
            cur.advance();
            return radixNumber(cur, 8);
        }
        return 0;
    }

    // Gather the number without the skipped characters, then let the library
    // convert it, so the value is the correctly rounded double.
    std::string clean;
    if (cur.peek() == '+' || cur.peek() == '-') {
        if (cur.peek() == '-') clean += '-';
        cur.advance();
    }
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(cur.peek()))) {
        clean += cur.peek();
        digits = true;
        cur.advance();
    }
    if (cur.peek() == '.') {
        clean += '.';
        cur.advance();
        while (std::isdigit(static_cast<unsigned char>(cur.peek()))) {
            clean += cur.peek();
            digits = true;
            cur.advance();
        }
    }
    if (!digits) return 0;
    const char e = AsciiUpper(cur.peek());
    if (e == 'E' || e == 'D') {
        cur.advance();
        std::string exponent = "e";
        if (cur.peek() == '+' || cur.peek() == '-') {
            if (cur.peek() == '-') exponent += '-';
            cur.advance();
        }
        bool expDigits = false;
        while (std::isdigit(static_cast<unsigned char>(cur.peek()))) {
            exponent += cur.peek();
            expDigits = true;
            cur.advance();
        }
        if (expDigits) clean += exponent;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; strtod tells overflow from
        // underflow. Read in the C locale: the window sets the user's, whose
        // decimal comma would stop the number at its point.
        static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        value = ::strtod_l(clean.c_str(), nullptr, cLocale);
    }
    return value;
}

}  // namespace tower
