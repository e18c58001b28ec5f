#include "levelling/tilt.h"

#include <cassert>
#include <cmath>
#include <string>
#include <vector>

#include "core/vectorize.h"
#include "levelling/extremes_tracker.h"
#include "levelling/scan_size.h"

namespace tower {

double ArcCos(double p) {
    return std::atan(-p / std::sqrt(-p * p + 1)) + 2 * std::atan(1.0);
}

TiltAngles TiltAnglesOf(const PlaneCoefficients& plane, int n, double scanSize) {
    RequireScanSize(scanSize);
    const double pi = 4 * std::atan(1.0);
    // The reversed slopes in height per unit of length; (sx, sy, 1)/r is the
    // plane's upward unit normal.
    const double sx = plane.p1 * n / scanSize;
    const double sy = plane.p2 * n / scanSize;
    const double r = std::sqrt(sx * sx + sy * sy + 1);
    return {ArcCos(sx / r) * 180 / pi, ArcCos(sy / r) * 180 / pi};
}

namespace {

// t(y) = ((p1x + p2y(y)) + z(y)) - p0 for the n points of one column; `t`
// may be `z`.
TOWER_ALSO_FOR_AVX2
void SubtractFromColumn(const double* z, double p1x, const double* p2y, double p0, int n,
                        double* t) {
    TOWER_INDEPENDENT_ITERATIONS
    for (int y = 0; y < n; ++y) t[y] = ((p1x + p2y[y]) + z[y]) - p0;
}

}  // namespace

Extremes SubtractPlane(const HeightMatrix& image, const PlaneCoefficients& plane,
                       HeightMatrix& tilted) {
    const int n = image.size();
    tilted.resizeForOverwrite(n);
    // P2*y is the same in every column.
    std::vector<double> p2y(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) p2y[y] = plane.p2 * y;
    const double p0 = plane.p0;
    ExtremesTracker extremes;
    // tilted(x, y) = ((P1*x + P2*y) + z(x, y)) - P0, and the extremes of tilted;
    // each point reads only itself, so image and tilted may be one grid.
    for (int x = 0; x < n; ++x) {
        const double* z = image.column(x).data();
        double* t = tilted.column(x).data();
        const double p1x = plane.p1 * x;
        SubtractFromColumn(z, p1x, p2y.data(), p0, n, t);
        extremes.visitAll(tilted.column(x));
    }
    return extremes.result();
}

}  // namespace tower
