#include "core/selection_rectangle.h"

#include "core/rounding.h"

namespace tower {

CornerPair IndicesOf(const SelectionRectangle& r) {
    const CornerPair c = CornersOf(r);
    return {roundHalfEven(c.xa), roundHalfEven(c.ya), roundHalfEven(c.xb), roundHalfEven(c.yb)};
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
