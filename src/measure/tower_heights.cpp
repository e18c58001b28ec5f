#include "measure/tower_heights.h"

#include <string>

#include "core/error.h"
#include "core/rounding.h"
#include "levelling/plane_fit.h"
#include "measure/rectangle_indices.h"

namespace tower {

TowerHeightValues TowerHeights(const HeightMatrix& flattened, const PlaneMatrix& basePlane,
                               const WeightMatrix& lowAreaWeight,
                               const SelectionRectangle& corners) {
    const int n = flattened.size();
    if (basePlane.size() != n || lowAreaWeight.size() != n) {
        throw Error("The base plane or the low-area weight does not match the " +
                    std::to_string(n) + " x " + std::to_string(n) + " image");
    }
    const RectangleIndices r = IndicesOf(corners);
    if (!(r.x0 <= r.x1 && r.y0 <= r.y1)) {
        throw Error("The second tower rectangle " + RectangleText(corners) +
                    " holds no grid point: the average heights cannot be computed");
    }
    RequireOnGrid(r.x0, r.x1, r.y0, r.y1, n, "The second tower rectangle", corners);
    const int x0 = static_cast<int>(r.x0), x1 = static_cast<int>(r.x1);
    const int y0 = static_cast<int>(r.y0), y1 = static_cast<int>(r.y1);

    // Top plane over x0 < x <= x1, y0 < y <= y1: the lower edges are left out.
    const PlaneCoefficients top =
        FitPlaneInRectangle(flattened, x0 + 1, x1, y0 + 1, y1, "top plane of the tower rectangle");
    auto topAt = [&](int x, int y) { return (top.p0 - top.p1 * x) - top.p2 * y; };

    double sum = 0;
    long long count = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            ++count;
            sum = (topAt(x, y) + sum) - basePlane(x, y);
        }
    }
    TowerHeightValues h;
    h.aboveBase = sum / static_cast<double>(count);

    // The bottom plane's y slope is used as a whole number.
    const PlaneCoefficients bottom =
        FitPlane(flattened, lowAreaWeight, "bottom plane of the low areas");
    const int32_t b2 = toInt32(bottom.p2, "Slope along y of the bottom plane of the low areas");
    sum = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            const double bottomAt = (bottom.p0 - bottom.p1 * x) - static_cast<double>(b2) * y;
            sum = sum + (topAt(x, y) - bottomAt);
        }
    }
    h.aboveBottom = sum / static_cast<double>(count);
    return h;
}

}  // namespace tower
