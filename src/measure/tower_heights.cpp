#include "measure/tower_heights.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/rounding.h"
#include "levelling/plane_fit.h"
#include "measure/rectangle_on_grid.h"

namespace tower {

TowerHeightValues TowerHeights(const HeightMatrix& flattened, const PlaneMatrix& basePlane,
                               const WeightMatrix& lowAreaWeight,
                               const SelectionRectangle& corners) {
    const int n = flattened.size();
    if (basePlane.size() != n || lowAreaWeight.size() != n) {
        throw Error("The base plane or the low-area weight does not match the " +
                    std::to_string(n) + " x " + std::to_string(n) + " image");
    }
    const CornerPair r = IndicesOf(corners);
    if (!(r.xa <= r.xb && r.ya <= r.yb)) {
        throw Error("The second tower rectangle " + RectangleText(corners) +
                    " holds no grid point: the average heights cannot be computed");
    }
    RequireOnGrid(r.xa, r.xb, r.ya, r.yb, n, "The second tower rectangle", corners);
    const int x0 = static_cast<int>(r.xa), x1 = static_cast<int>(r.xb);
    const int y0 = static_cast<int>(r.ya), y1 = static_cast<int>(r.yb);

    // Top plane over x0 < x <= x1, y0 < y <= y1: the lower edges are left out.
    const PlaneCoefficients top =
        FitPlaneInRectangle(flattened, x0 + 1, x1, y0 + 1, y1, "top plane of the tower rectangle");
    // Each plane's height is (P0 - P1*x) - P2*y: the first part is taken once
    // per column, P2*y from a row table.
    const int rows = y1 - y0 + 1;
    std::vector<double> topRows(static_cast<std::size_t>(rows));
    for (int y = y0; y <= y1; ++y) topRows[y - y0] = top.p2 * static_cast<double>(y);

    // aboveBase = (sum over the points of (top(x, y) + sum) - base(x, y)) / count,
    // the running sum written as it is kept.
    double sum = 0;
    long long count = 0;
    for (int x = x0; x <= x1; ++x) {
        const double topX = top.p0 - top.p1 * static_cast<double>(x);
        const int32_t* base = basePlane.column(x).data() + y0;
        for (int i = 0; i < rows; ++i) {
            sum = ((topX - topRows[i]) + sum) - static_cast<double>(base[i]);
        }
        count += rows;
    }
    TowerHeightValues h;
    h.aboveBase = sum / static_cast<double>(count);

    // The bottom plane's y slope is used as a whole number.
    const PlaneCoefficients bottom =
        FitPlane(flattened, lowAreaWeight, "bottom plane of the low areas");
    const int32_t b2 = toInt32(bottom.p2, "Slope along y of the bottom plane of the low areas");
    std::vector<double> bottomRows(static_cast<std::size_t>(rows));
    for (int y = y0; y <= y1; ++y) {
        bottomRows[y - y0] = static_cast<double>(b2) * static_cast<double>(y);
    }
    // aboveBottom = (sum over the points of top(x, y) - bottom(x, y)) / count,
    // bottom(x, y) = (B0 - B1*x) - round(B2)*y. Top minus bottom for one
    // column, then summed in order.
    std::vector<double> difference(static_cast<std::size_t>(rows));
    sum = 0;
    for (int x = x0; x <= x1; ++x) {
        const double topX = top.p0 - top.p1 * static_cast<double>(x);
        const double bottomX = bottom.p0 - bottom.p1 * static_cast<double>(x);
        for (int i = 0; i < rows; ++i) {
            difference[i] = (topX - topRows[i]) - (bottomX - bottomRows[i]);
        }
        for (double d : difference) sum = sum + d;
    }
    h.aboveBottom = sum / static_cast<double>(count);
    return h;
}

}  // namespace tower
