#include "core/rounding.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/number_text.h"

namespace tower {

namespace {

template <class Int>
Int toInteger(double value, std::string_view what, const char* typeName) {
    const double r = roundHalfEven(value);
    if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          r <= static_cast<double>(std::numeric_limits<Int>::max()))) {
        throw Error(std::string(what) + ": " + NumberText(value) + " does not fit a " + typeName +
                    " integer");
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

}  // namespace tower
