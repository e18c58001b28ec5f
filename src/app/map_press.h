#pragma once

#include <array>

namespace tower {

// How small the window lets the map get on screen, in pixels a side.
inline constexpr int kMapMinimumSide = 220;

// Whether a press can land at (x, y) on a map of `canvas` units (width,
// height). The window takes a press only over the drawn map, whose units
// span from -0.5 to side - 0.5, and names it by the centre of the screen
// pixel pressed: on a map shown smaller than its units (down to
// kMapMinimumSide pixels a side) a pixel on the map's far edge stands for a
// point up to half a pixel's worth of units beyond it.
bool PressOnMap(double x, double y, const std::array<double, 2>& canvas);

}  // namespace tower
