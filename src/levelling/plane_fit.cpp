#include "levelling/plane_fit.h"

#include <cassert>
#include <string>

#include "core/error.h"

namespace tower {

namespace {

// The nine weighted sums of the normal equations. The six sums of whole
// numbers are exact in doubles for every grid the program handles.
struct PlaneSums {
    double sw = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sz = 0, sxz = 0, syz = 0;

    void add(double x, double y, double z, double w) {
        sw += w;
        sx += x * w;
        sy += y * w;
        sxx += (x * x) * w;
        syy += (y * y) * w;
        sxy += (x * y) * w;
        sz += z * w;
        sxz += (x * z) * w;
        syz += (y * z) * w;
    }
};

// Cramer's rule with every term in the order written and summed left to
// right; D is the negated determinant of the normal matrix.
PlaneCoefficients SolvePlane(const PlaneSums& s, std::string_view what) {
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
        const auto z = heights.column(x);
        const auto w = weights.column(x);
        const double xd = x;
        for (int y = 0; y < n; ++y) {
            if (w[y] == 0) continue;
            s.add(xd, y, z[y], w[y]);
        }
    }
    return SolvePlane(s, what);
}

PlaneCoefficients FitPlaneInRectangle(const HeightMatrix& heights, int xFirst, int xLast,
                                      int yFirst, int yLast, std::string_view what) {
    assert(xFirst > xLast || (heights.contains(xFirst, 0) && heights.contains(xLast, 0)));
    assert(yFirst > yLast || (heights.contains(0, yFirst) && heights.contains(0, yLast)));
    PlaneSums s;
    for (int x = xFirst; x <= xLast; ++x) {
        const auto z = heights.column(x);
        for (int y = yFirst; y <= yLast; ++y) s.add(x, y, z[y], 1.0);
    }
    return SolvePlane(s, what);
}

}  // namespace tower
