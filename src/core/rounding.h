#pragma once

#include <cstdint>
#include <string_view>

namespace tower {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). Independent of the floating-point rounding mode in force.
double roundHalfEven(double value);

// roundHalfEven into a 16- or 32-bit integer. A value outside the type's range
// (or not a number) is an Error whose message names `what` and the value; it
// never wraps.
int16_t toInt16(double value, std::string_view what);
int32_t toInt32(double value, std::string_view what);

}  // namespace tower
