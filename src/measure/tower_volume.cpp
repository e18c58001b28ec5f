#include "measure/tower_volume.h"

#include <cassert>
#include <cmath>

#include "measure/rectangle_indices.h"

namespace tower {

double TowerVolume(const HeightMatrix& flattened, const PlaneMatrix& basePlane,
                   const SelectionRectangle& corners, double pixelSize) {
    assert(flattened.size() == basePlane.size());
    const RectangleIndices r = IndicesOf(corners);
    // Cells x0 < x <= x1, y0 < y <= y1; none when the rectangle was dragged
    // left or up (or has zero width), and then nothing is read.
    if (!(r.x0 + 1 <= r.x1 && r.y0 + 1 <= r.y1)) return 0;
    RequireOnGrid(r.x0, r.x1, r.y0, r.y1, flattened.size(), "The tower rectangle", corners);

    const double cellArea = std::pow(pixelSize, 2);
    const int x0 = static_cast<int>(r.x0), x1 = static_cast<int>(r.x1);
    const int y0 = static_cast<int>(r.y0), y1 = static_cast<int>(r.y1);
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
