/*
 * Gives the sample standard deviation of the flattened heights over a selected rectangle. It first
 * requires at least two grid points on the grid, then makes one pass for the mean and a second for
 * the squared deviations.
 */
#include "measure/roughness.h"

#include <cmath>
#include <string>

#include "core/error.h"
#include "measure/rectangle_on_grid.h"

namespace tower {

double RmsRoughness(const HeightMatrix& flattened, const SelectionRectangle& corners) {
    const CornerPair r = IndicesOf(corners);
    const bool empty = !(r.xa <= r.xb && r.ya <= r.yb);
    // A single point would divide by count - 1 = 0, and a rectangle dragged left or up leaves xa >
    // xb or ya > yb.
    if (empty || (r.xa == r.xb && r.ya == r.yb)) {
        throw Error("The roughness area " + RectangleText(corners) + " holds " +
                    (empty ? "no grid point" : "one grid point") +
                    ": the RMS roughness needs at least two");
    }
    // The grid check comes before the casts to int, so an index far off the grid is never
    // converted.
    RequireOnGrid(r.xa, r.xb, r.ya, r.yb, flattened.size(), "The roughness area", corners);
    const int x0 = static_cast<int>(r.xa), x1 = static_cast<int>(r.xb);
    const int y0 = static_cast<int>(r.ya), y1 = static_cast<int>(r.yb);

    // mean = sum f / count; RMS = sqrt(sum (f - mean)^2 / (count - 1)).
    double sum = 0;
    long long count = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            sum = sum + flattened(x, y);
            ++count;
        }
    }
    const double mean = sum / static_cast<double>(count);
    double q = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) q = q + std::pow(flattened(x, y) - mean, 2);
    }
    return std::sqrt(q / static_cast<double>(count - 1));  // sample deviation
}

}  // namespace tower
