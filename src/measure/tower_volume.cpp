#include "measure/tower_volume.h"

#include <cassert>
#include <cmath>

#include "measure/rectangle_on_grid.h"

namespace tower {

double TowerVolume(const HeightMatrix& flattened, const PlaneMatrix& basePlane,
                   const SelectionRectangle& corners, double pixelSize) {
    assert(flattened.size() == basePlane.size());
    const CornerPair r = IndicesOf(corners);
    // Cells x0 < x <= x1, y0 < y <= y1; none when the rectangle was dragged
    // left or up (or has zero width), and then nothing is read.
    if (!(r.xa + 1 <= r.xb && r.ya + 1 <= r.yb)) return 0;
    RequireOnGrid(r.xa, r.xb, r.ya, r.yb, flattened.size(), "The tower rectangle", corners);

    const double cellArea = std::pow(pixelSize, 2);
    const int x0 = static_cast<int>(r.xa), x1 = static_cast<int>(r.xb);
    const int y0 = static_cast<int>(r.ya), y1 = static_cast<int>(r.yb);
    // volume = sum over the cells of max(0, s^2 * (((a(x-1, y-1) + a(x, y-1)) +
    // a(x-1, y)) + a(x, y)) / 4), a = flattened - basePlane, x outer, y inner.
    auto above = [&](int x, int y) { return flattened(x, y) - basePlane(x, y); };
    double volume = 0;
    for (int x = x0 + 1; x <= x1; ++x) {
        // The cell's upper corners are the previous cell's lower ones.
        double upperLeft = above(x - 1, y0), upperRight = above(x, y0);
        for (int y = y0 + 1; y <= y1; ++y) {
            const double lowerLeft = above(x - 1, y), lowerRight = above(x, y);
            const double d = ((upperLeft + upperRight) + lowerLeft) + lowerRight;
            const double v = cellArea * (d / 4);
            if (v > 0) volume = volume + v;  // cells below the base plane do not subtract
            upperLeft = lowerLeft;
            upperRight = lowerRight;
        }
    }
    return volume;
}

}  // namespace tower
