#pragma once

#include "core/grid.h"
#include "core/selection_rectangle.h"

namespace tower {

// Average heights of the tower's fitted top over a rectangle.
struct TowerHeightValues {
    double aboveBase = 0;    // Havg: top plane minus the rounded base plane
    double aboveBottom = 0;  // Hbot: top plane minus the plane of the low areas
    friend bool operator==(const TowerHeightValues&, const TowerHeightValues&) = default;
};

// The top plane is fitted to `flattened` over x0 < x <= x1, y0 < y <= y1 of
// `corners` (corners 0 and 3, rounded half to even when not whole); both
// averages then run over x0..x1 by y0..y1 inclusive. The bottom plane is
// fitted with `lowAreaWeight` and its y slope is rounded half to even to a
// whole number before use.
//
// Errors (naming the rectangle or the fit): a rectangle dragged left or up
// (no point to average), one reaching outside the grid, a rectangle narrower
// than two steps in either direction (no top plane), low areas that do not fix
// a plane.
TowerHeightValues TowerHeights(const HeightMatrix& flattened, const PlaneMatrix& basePlane,
                               const WeightMatrix& lowAreaWeight,
                               const SelectionRectangle& corners);

}  // namespace tower
