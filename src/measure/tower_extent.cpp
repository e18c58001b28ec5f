/*
 * Locates a tower inside a search box as the bounding box of its points at or above half height.
 * Half height is the mean of the box's highest value and the median of its border values.
 */
#include "measure/tower_extent.h"

#include <algorithm>
#include <vector>

namespace tower {

std::optional<GridBox> HalfHeightExtent(const HeightMatrix& heights, GridBox search) {
    const int last = heights.size() - 1;
    // The corners may come in either order and are clamped to the grid, so a box lying wholly off
    // the grid ends with x0 > x1 or y0 > y1.
    const GridBox s{std::max(0, std::min(search.x0, search.x1)),
                    std::max(0, std::min(search.y0, search.y1)),
                    std::min(last, std::max(search.x0, search.x1)),
                    std::min(last, std::max(search.y0, search.y1))};
    if (last < 0 || s.x0 > s.x1 || s.y0 > s.y1) return std::nullopt;

    double top = heights(s.x0, s.y0);
    std::vector<double> border;
    for (int x = s.x0; x <= s.x1; ++x) {
        for (int y = s.y0; y <= s.y1; ++y) {
            top = std::max(top, heights(x, y));
            if (x == s.x0 || x == s.x1 || y == s.y0 || y == s.y1) border.push_back(heights(x, y));
        }
    }
    // For an even border count this takes the upper middle value, not the mean of two: the border
    // values 1, 2, 3, 4 give 3.
    const auto middle = border.begin() + static_cast<std::ptrdiff_t>(border.size() / 2);
    std::nth_element(border.begin(), middle, border.end());
    const double foot = *middle;
    // A flat box, whose top equals its foot, holds no tower.
    if (!(top > foot)) return std::nullopt;
    const double half = (top + foot) / 2;

    std::optional<GridBox> extent;
    for (int x = s.x0; x <= s.x1; ++x) {
        for (int y = s.y0; y <= s.y1; ++y) {
            if (heights(x, y) < half) continue;
            if (!extent) {
                extent = GridBox{x, y, x, y};
            } else {
                extent->x0 = std::min(extent->x0, x);
                extent->y0 = std::min(extent->y0, y);
                extent->x1 = std::max(extent->x1, x);
                extent->y1 = std::max(extent->y1, y);
            }
        }
    }
    return extent;
}

}  // namespace tower
