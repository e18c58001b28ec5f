#include "measure/roughness.h"

#include <cmath>
#include <string>

#include "core/error.h"
#include "measure/rectangle_indices.h"

namespace tower {

double RmsRoughness(const HeightMatrix& flattened, const SelectionRectangle& corners) {
    const RectangleIndices r = IndicesOf(corners);
    const bool empty = !(r.x0 <= r.x1 && r.y0 <= r.y1);
    if (empty || (r.x0 == r.x1 && r.y0 == r.y1)) {
        throw Error("The roughness area " + RectangleText(corners) + " holds " +
                    (empty ? "no grid point" : "one grid point") +
                    ": the RMS roughness needs at least two");
    }
    RequireOnGrid(r.x0, r.x1, r.y0, r.y1, flattened.size(), "The roughness area", corners);
    const int x0 = static_cast<int>(r.x0), x1 = static_cast<int>(r.x1);
    const int y0 = static_cast<int>(r.y0), y1 = static_cast<int>(r.y1);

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
