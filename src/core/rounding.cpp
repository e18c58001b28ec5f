/*
 * Converts doubles to 16- and 32-bit integers with a range check. toInteger rounds half to even
 * and compares the result with the type's limits in double. On failure it throws an Error that
 * names the field and shows either the source text, through AsWritten, or the number's NumberText.
 */
#include "core/rounding.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/escaped_text.h"
#include "core/number_text.h"

namespace tower {

namespace {

// The text as it stands: bare when it is nothing but a number's characters,
// quoted otherwise (blanks, letters, control characters shown escaped).
std::string AsWritten(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // "1e999" stays bare because it holds only number characters. " 12a " is trimmed and shown
    // quoted as "12a".
    const bool plain =
        !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
    return plain ? std::string(text) : QuotedText(text);
}

template <class Int>
Int toInteger(double value, std::string_view what, const char* typeName,
              const std::string_view* text = nullptr) {
    const double r = roundHalfEven(value);
    // The test is an "in range" check with its result negated, so NaN, which fails every
    // comparison, is thrown too. Both types' limits are exact in double.
    if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          r <= static_cast<double>(std::numeric_limits<Int>::max()))) {
        throw Error(std::string(what) + ": " + (text ? AsWritten(*text) : NumberText(value)) +
                    " does not fit a " + typeName + " integer");
    }
    return static_cast<Int>(r);
}

}  // namespace

int16_t toInt16(double value, std::string_view what) {
    return toInteger<int16_t>(value, what, "16-bit");
}

int32_t toInt32(double value, std::string_view what) {
    return toInteger<int32_t>(value, what, "32-bit");
}

int16_t toInt16(double value, std::string_view what, std::string_view text) {
    return toInteger<int16_t>(value, what, "16-bit", &text);
}

int32_t toInt32(double value, std::string_view what, std::string_view text) {
    return toInteger<int32_t>(value, what, "32-bit", &text);
}

}  // namespace tower
