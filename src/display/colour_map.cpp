/*
 * Turns a normalised height c into the false colour of the height maps: three polynomials in c
 * give red, green and blue, and each is rounded and clamped to a byte.
 */
#include "display/colour_map.h"

#include <cmath>
#include <cstdint>

#include "core/rounding.h"

namespace tower {
namespace {

uint8_t ColourComponent(double value) {
    const double rounded = roundHalfEven(value);
    if (!(rounded > 0)) return 0;  // also not-a-number
    if (rounded > 255) return 255;
    return static_cast<uint8_t>(rounded);
}

}  // namespace

Rgb HeightToColour(double c) {
    // Red is a cubic in c itself; green and blue are quintics in t = c / 255, so t runs 0 .. 1
    // across the scale.
    const double red = 1.429850806 * c + 0.000572653 * std::pow(c, 2) - 9.11253e-6 * std::pow(c, 3);
    const double t = c / 255;
    const double green = 458.8321256 * t - 1777.536412 * std::pow(t, 2) +
                         5126.51711 * std::pow(t, 3) - 5707.252066 * std::pow(t, 4) +
                         2153.822547 * std::pow(t, 5);
    const double blue = 466.0948399 * t - 1585.311167 * std::pow(t, 2) +
                        1758.826676 * std::pow(t, 3) + 253.7025729 * std::pow(t, 4) -
                        639.5908489 * std::pow(t, 5);
    return {ColourComponent(red), ColourComponent(green), ColourComponent(blue)};
}

}  // namespace tower
