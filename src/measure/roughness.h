#pragma once

#include "core/grid.h"
#include "core/selection_rectangle.h"

namespace tower {

// Sample standard deviation (divisor count - 1) of the heights over x0..x1 by
// y0..y1 inclusive (corners 0 and 3, rounded half to even when not whole),
// about their mean; no plane is removed. An area reaching outside the grid,
// or holding fewer than two points (one point, or a rectangle dragged left or
// up), is an Error naming it.
double RmsRoughness(const HeightMatrix& flattened, const SelectionRectangle& corners);

}  // namespace tower
