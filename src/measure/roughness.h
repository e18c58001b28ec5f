#pragma once

#include <cstdint>
#include <string_view>

#include "core/grid.h"
#include "core/selection_rectangle.h"

namespace tower {

// Sample standard deviation (divisor count - 1) of the heights over x0..x1 by
// y0..y1 inclusive (corners 0 and 3, rounded half to even when not whole),
// about their mean; no plane is removed. An area reaching outside the grid,
// or holding fewer than two points (one point, or a rectangle dragged left or
// up), is an Error naming it.
double RmsRoughness(const HeightMatrix& flattened, const SelectionRectangle& corners);

// Places the roughness area of width w and height h against the clicked point
// (cx, cy) so that it is the chosen corner of the area: cornerChoice "Top
// Right", "Top Left", "Bottom Right" or "Bottom Left" (compared exactly) sets
// corners 0 and 3 of `area`; any other text leaves it unchanged. Corners 1
// and 2 are never touched.
void PlaceRoughnessArea(std::string_view cornerChoice, double cx, double cy, int32_t w, double h,
                        SelectionRectangle& area);

}  // namespace tower
