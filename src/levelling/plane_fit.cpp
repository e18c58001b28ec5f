#include "levelling/plane_fit.h"

#include <cassert>
#include <cstdint>
#include <span>
#include <string>

#include "core/error.h"

namespace tower {

namespace {

// The nine weighted sums of the normal equations, from the points in grid
// order (x outer, y inner).
//
// Six of them are sums of whole numbers (weight, x*weight, x*x*weight, ...).
// They are kept in 64-bit integers, per column first: while a total stays
// below 2^53 (every grid up to 8192 points wide) every partial sum of a running
// double sum would be exact too, so the result is the same to the last bit,
// and the point loop is left with the three height sums alone.
struct PlaneSums {
    int64_t sw = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    double sz = 0, sxz = 0, syz = 0;

    // Column x: weights w(y) and heights z(y) for y in [yFirst, yLast].
    template <class WeightAt>
    void addColumn(int x, std::span<const double> z, int yFirst, int yLast, WeightAt weightAt) {
        const double xd = x;
        int64_t cw = 0, cy = 0, cyy = 0;
        // Local copies keep the running sums in registers (a store to a
        // member might alias the heights).
        double lz = sz, lxz = sxz, lyz = syz;
        for (int y = yFirst; y <= yLast; ++y) {
            const int64_t w = weightAt(y);
            if (w == 0) continue;  // adds exact zeros for finite heights
            const double yd = y;
            cw += w;
            cy += w * y;
            cyy += w * y * y;
            if (w == 1) {  // multiplying by a unit weight changes nothing
                lz += z[y];
                lxz += xd * z[y];
                lyz += yd * z[y];
            } else {
                const double wd = static_cast<double>(w);
                lz += z[y] * wd;
                lxz += (xd * z[y]) * wd;
                lyz += (yd * z[y]) * wd;
            }
        }
        sz = lz;
        sxz = lxz;
        syz = lyz;
        sw += cw;
        sx += x * cw;
        sy += cy;
        sxx += int64_t{x} * x * cw;
        syy += cyy;
        sxy += x * cy;
    }
};

// Cramer's rule with every term in the order written and summed left to
// right; D is the negated determinant of the normal matrix.
PlaneCoefficients SolvePlane(const PlaneSums& sums, std::string_view what) {
    struct {
        double sw, sx, sy, sxx, syy, sxy, sz, sxz, syz;
    } const s{static_cast<double>(sums.sw),
              static_cast<double>(sums.sx),
              static_cast<double>(sums.sy),
              static_cast<double>(sums.sxx),
              static_cast<double>(sums.syy),
              static_cast<double>(sums.sxy),
              sums.sz,
              sums.sxz,
              sums.syz};
    const double sx2 = s.sx * s.sx, sy2 = s.sy * s.sy, sxy2 = s.sxy * s.sxy;
    const double d =
        -s.sw * s.sxx * s.syy + s.sw * sxy2 + s.syy * sx2 - 2 * s.sx * s.sy * s.sxy + s.sxx * sy2;
    if (d == 0) {
        throw Error("The " + std::string(what) +
                    " cannot be fitted: its weighted points lie on one straight line, or there "
                    "are none");
    }
    PlaneCoefficients p;
    p.p0 = -(s.syy * s.sxx * s.sz - sxy2 * s.sz - s.syy * s.sx * s.sxz + s.sxy * s.sy * s.sxz +
             s.sxy * s.sx * s.syz - s.sxx * s.sy * s.syz) /
           d;
    p.p1 = -(s.syy * s.sx * s.sz - s.sxy * s.sy * s.sz - s.syy * s.sw * s.sxz + sy2 * s.sxz +
             s.sxy * s.sw * s.syz - s.sx * s.sy * s.syz) /
           d;
    p.p2 = (s.sxy * s.sx * s.sz - s.sxx * s.sy * s.sz - s.sxy * s.sw * s.sxz + s.sx * s.sy * s.sxz +
            s.sxx * s.sw * s.syz - sx2 * s.syz) /
           d;
    return p;
}

}  // namespace

PlaneCoefficients FitPlane(const HeightMatrix& heights, const WeightMatrix& weights,
                           std::string_view what) {
    const int n = heights.size();
    if (weights.size() != n) {
        throw Error("The " + std::string(what) + " cannot be fitted: its weight is " +
                    std::to_string(weights.size()) + " points wide, the grid " + std::to_string(n));
    }
    PlaneSums s;
    for (int x = 0; x < n; ++x) {
        const auto w = weights.column(x);
        s.addColumn(x, heights.column(x), 0, n - 1, [&](int y) { return w[y]; });
    }
    return SolvePlane(s, what);
}

PlaneCoefficients FitPlaneInRectangle(const HeightMatrix& heights, int xFirst, int xLast,
                                      int yFirst, int yLast, std::string_view what) {
    assert(xFirst > xLast || (heights.contains(xFirst, 0) && heights.contains(xLast, 0)));
    assert(yFirst > yLast || (heights.contains(0, yFirst) && heights.contains(0, yLast)));
    PlaneSums s;
    for (int x = xFirst; x <= xLast; ++x) {
        s.addColumn(x, heights.column(x), yFirst, yLast, [](int) { return 1; });
    }
    return SolvePlane(s, what);
}

}  // namespace tower
