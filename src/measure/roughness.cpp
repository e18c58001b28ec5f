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

void PlaceRoughnessArea(std::string_view cornerChoice, double cx, double cy, int32_t w, double h,
                        SelectionRectangle& area) {
    CanvasPoint& first = area.corner[0];
    CanvasPoint& last = area.corner[3];
    const double wd = w;
    if (cornerChoice == "Top Right") {
        first = {cx - wd, cy};
        last = {cx, cy + h};
    } else if (cornerChoice == "Top Left") {
        first = {cx, cy};
        last = {cx + wd, cy + h};
    } else if (cornerChoice == "Bottom Left") {
        first = {cx, cy - h};
        last = {cx + wd, cy};
    } else if (cornerChoice == "Bottom Right") {
        first = {cx - wd, cy - h};
        last = {cx, cy};
    }
    // Any other text (none chosen yet) leaves the area where it was.
}

}  // namespace tower
