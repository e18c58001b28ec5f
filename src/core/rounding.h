#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace tower {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). Not-a-number and infinities come back unchanged.
//
// Adding and taking away 2^52 leaves no bits below the units, so the sum is
// rounded by the processor's default mode, round to nearest with ties to
// even, which the program never changes. Inline: grids round every point.
inline double roundHalfEven(double value) {
    constexpr double kTwo52 = 4503599627370496.0;
    if (!(std::fabs(value) < kTwo52)) return value;  // whole already, or not finite
    return value < 0 ? (value - kTwo52) + kTwo52 : (value + kTwo52) - kTwo52;
}

// roundHalfEven into a 16- or 32-bit integer. A value outside the type's range
// (or not a number) is an Error whose message names `what` and the value; it
// never wraps.
int16_t toInt16(double value, std::string_view what);
int32_t toInt32(double value, std::string_view what);

// The same for a value read from `text` (a typed box, a session, a file): the
// message quotes the text as it stands ("1e999", never "Infinity").
int16_t toInt16(double value, std::string_view what, std::string_view text);
int32_t toInt32(double value, std::string_view what, std::string_view text);

}  // namespace tower
