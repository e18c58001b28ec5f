#pragma once

#include <vector>

#include "core/grid.h"

namespace tower {

// The range a height map's colours span, as chosen under View > Colour Range.
enum class ColourRange {
    Auto,       // FromZero when at least half the heights lie above zero, else DataRange
    FromZero,   // the stage's own range, heights at or below zero black
    DataRange,  // the 0.5th to the 99.5th percentile of the grid
};

// The range a drawing uses: a height maps to c = (h - min) * 255 / (max - min).
struct DrawnRange {
    double max = 0;
    double min = 0;
    // True: heights at or below zero are black, the rest coloured as they
    // fall. False: heights beyond the range take the end colours, so a spike
    // or a clipped scan line does not squeeze every other height into one.
    bool fromZero = true;
    friend bool operator==(const DrawnRange&, const DrawnRange&) = default;
};

// Share of the grid's heights that data-range drawings leave out at each end.
inline constexpr double kDataRangeTail = 0.005;

// The range to draw `grid` with under `choice`; `max` and `min` are the
// stage's own range, the one FromZero keeps. Percentiles interpolate
// linearly between the sorted heights. `scratch` is reused from call to call.
DrawnRange ChooseDrawnRange(ColourRange choice, const HeightMatrix& grid, double max, double min,
                            std::vector<double>& scratch);

// The p-th quantile (0 <= p <= 1) of `values`, which it reorders.
double Quantile(std::vector<double>& values, double p);

}  // namespace tower
