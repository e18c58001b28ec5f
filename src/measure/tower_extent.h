#pragma once

#include <optional>

#include "core/grid.h"

namespace tower {

// A rectangle of grid points, both corners included.
struct GridBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const GridBox&, const GridBox&) = default;
};

// Where the tower stands within `search`: the smallest box holding every point
// of `search` at or above half the tower's height. The tower's top is the
// highest value in `search`, its foot the median of the values on the border
// of `search`, half its height their mean. Nothing when `search` holds no
// point of the grid or nothing rises above the foot.
std::optional<GridBox> HalfHeightExtent(const HeightMatrix& heights, GridBox search);

}  // namespace tower
