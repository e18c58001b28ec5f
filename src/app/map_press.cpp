#include "app/map_press.h"

#include <algorithm>
#include <cmath>

namespace tower {

bool PressOnMap(double x, double y, const std::array<double, 2>& canvas) {
    // The map keeps its aspect: its longer side decides how few pixels a
    // unit may get.
    const double longer = std::max(canvas[0], canvas[1]);
    const double unitsPerPixel = std::max(1.0, longer / kMapMinimumSide);
    auto within = [unitsPerPixel](double v, double side) {
        const double reach = side - 0.5 + 0.5 * unitsPerPixel;
        // The window passes points on as float.
        return v >= -0.5 && v <= std::nextafter(static_cast<float>(reach), INFINITY);
    };
    return within(x, canvas[0]) && within(y, canvas[1]);
}

}  // namespace tower
