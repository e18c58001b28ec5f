#pragma once

#include <vector>

#include "core/grid.h"

namespace tower {

// A scan line is the N consecutive file values that share one y: the points
// (0, y) .. (N-1, y). Raw AFM exports carry a different offset on every scan
// line, which neither the plane nor the paraboloid takes off.

// The median of the absolute height steps between neighbours along the scan
// lines (x to x + 1) and between neighbouring scan lines (y to y + 1).
struct ScanLineSteps {
    double alongLines = 0;
    double betweenLines = 0;
    // Scan lines carry offsets when stepping from line to line changes the
    // height more than stepping along a line does.
    bool offsets() const { return betweenLines > alongLines; }
};
ScanLineSteps MeasureScanLineSteps(const HeightMatrix& heights);

// Shifts every scan line by a constant so that its median equals the median
// of the whole grid as given. An even count's median is the mean of its two
// middle values. `scratch` is reused from call to call.
void AlignScanLines(HeightMatrix& heights, std::vector<double>& scratch);

}  // namespace tower
