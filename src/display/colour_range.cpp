/*
 * Picks the height range a map's colours span: Auto decides by the share of heights above zero,
 * FromZero keeps the stage's range, and DataRange takes two interpolated percentiles of a copy of
 * the grid.
 */
#include "display/colour_range.h"

#include <algorithm>
#include <cmath>

namespace tower {

double Quantile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    // With p = 0.5 over 4 values, position is 1.5 and below is 1, so the result is the midpoint of
    // the second and third smallest values.
    const double position = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    std::nth_element(values.begin(), values.begin() + below, values.end());
    const double low = values[below];
    if (below + 1 >= values.size()) return low;
    // After nth_element every value past `below` is at least low, so their minimum is the next
    // sorted value.
    const double high = *std::min_element(values.begin() + below + 1, values.end());
    return low + (high - low) * (position - static_cast<double>(below));
}

DrawnRange ChooseDrawnRange(ColourRange choice, const HeightMatrix& grid, double max, double min,
                            std::vector<double>& scratch) {
    const auto heights = grid.values();
    if (choice == ColourRange::Auto) {
        const auto above =
            std::count_if(heights.begin(), heights.end(), [](double h) { return h > 0; });
        // Ties count as mostly above: 2 positive heights out of 4 choose FromZero.
        const bool mostlyAbove = 2 * static_cast<std::size_t>(above) >= heights.size();
        choice = mostlyAbove ? ColourRange::FromZero : ColourRange::DataRange;
    }
    if (choice == ColourRange::FromZero || heights.empty()) return {max, min, true};
    scratch.assign(heights.begin(), heights.end());
    const double low = Quantile(scratch, kDataRangeTail);
    const double high = Quantile(scratch, 1 - kDataRangeTail);
    return {high, low, false};
}

}  // namespace tower
