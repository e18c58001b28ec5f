#pragma once

#include <optional>

#include "core/grid.h"
#include "core/selection_rectangle.h"

namespace tower {

// Width (along x) and length (along y) of the tower at half its average
// height, in the file's length unit; empty when an edge it spans was not found.
struct Footprint {
    std::optional<double> width;
    std::optional<double> length;
    friend bool operator==(const Footprint&, const Footprint&) = default;
};

// Scans the centre row and centre column of the tower rectangle `pair`, from
// each side towards the centre, for the first point below Havg/2 (height
// above the base plane) whose neighbour towards the centre lies above it;
// both tests strict. The centre (xa + xb)/2, (ya + yb)/2 bounds the scans
// unrounded and is rounded half to even as an index. An edge that no scan
// finds leaves its dimension unknown: a missing left or right edge empties
// the width, a missing top or bottom edge the length.
//
// Every visited point must lie on the grid, else an Error naming the
// rectangle. A neighbour beyond the grid's edge (a zero-width rectangle on
// the last row or column) is treated as not above the threshold, so no edge
// is found there.
Footprint MeasureFootprint(const HeightMatrix& flattened, const PlaneMatrix& basePlane,
                           double averageHeight, const CornerPair& pair, double pixelSize);

}  // namespace tower
