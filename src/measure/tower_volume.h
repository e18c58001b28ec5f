#pragma once

#include "core/grid.h"
#include "core/selection_rectangle.h"

namespace tower {

// Volume of the tower over the base plane inside `corners` (corners 0 and 3,
// grid indices, rounded half to even when not whole). Each cell between the
// points x-1..x and y-1..y, for x0 < x <= x1 and y0 < y <= y1, contributes
// s^2 * (mean of its four corner heights above the base plane) when that is
// positive; cells at or below the plane add nothing. Unit: (length unit)^2 x
// (height unit), s being the grid spacing. A rectangle dragged left or up
// holds no cell and gives 0; a rectangle with cells reaching outside the grid
// is an Error naming it.
double TowerVolume(const HeightMatrix& flattened, const PlaneMatrix& basePlane,
                   const SelectionRectangle& corners, double pixelSize);

}  // namespace tower
