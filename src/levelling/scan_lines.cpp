/*
 * Finds and removes the height offset that each scan line carries. MeasureScanLineSteps compares
 * the median step along the scan lines with the median step between neighbouring lines.
 * AlignScanLines shifts every line so that its median matches the grid's. Both call MedianOf,
 * which reorders its input, so each hands it a buffer it may scramble.
 */
#include "levelling/scan_lines.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace tower {

namespace {

// The median of `values`, which it reorders.
double MedianOf(std::span<double> values) {
    if (values.empty()) return 0;
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + half, values.end());
    const double upper = values[half];
    if (values.size() % 2 != 0) return upper;
    // For an even count, nth_element leaves every value before `half` no greater than the one at
    // it, so the lower middle value is the largest of them: {4, 1, 3, 2} gives upper 3, lower 2
    // and median 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + half);
    return lower + (upper - lower) / 2;
}

}  // namespace

ScanLineSteps MeasureScanLineSteps(const HeightMatrix& heights) {
    const int n = heights.size();
    if (n < 2) return {};
    std::vector<double> steps;
    steps.reserve(static_cast<std::size_t>(n) * (n - 1));
    ScanLineSteps result;
    for (int x = 0; x + 1 < n; ++x) {
        for (int y = 0; y < n; ++y) steps.push_back(std::fabs(heights(x + 1, y) - heights(x, y)));
    }
    result.alongLines = MedianOf(steps);
    steps.clear();
    for (int x = 0; x < n; ++x) {
        const std::span<const double> column = heights.column(x);
        for (int y = 0; y + 1 < n; ++y) steps.push_back(std::fabs(column[y + 1] - column[y]));
    }
    result.betweenLines = MedianOf(steps);
    return result;
}

void AlignScanLines(HeightMatrix& heights, std::vector<double>& scratch) {
    const int n = heights.size();
    if (n == 0) return;
    const std::span<const double> all = heights.values();
    // MedianOf reorders the copy, not the grid, and the grid median is taken once before any line
    // moves, so every line is matched to the same target.
    scratch.assign(all.begin(), all.end());
    const double gridMedian = MedianOf(scratch);
    // The grid keeps a column of x together, so a scan line is strided.
    scratch.resize(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) scratch[x] = heights(x, y);
        const double shift = gridMedian - MedianOf(scratch);
        for (int x = 0; x < n; ++x) heights(x, y) += shift;
    }
}

}  // namespace tower
