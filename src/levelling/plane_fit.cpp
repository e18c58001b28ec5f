#include "levelling/plane_fit.h"

#include <cassert>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "levelling/column_weights.h"
#include "levelling/double_pair.h"

namespace tower {

namespace {

using Pair = DoublePair;

// The nine weighted sums of the normal equations, from the points in grid
// order (x outer, y inner).
//
// Six of them are sums of whole numbers (weight, x*weight, x*x*weight, ...).
// They are kept in 64-bit integers, per column first: while a total stays
// below 2^53 (every grid up to 8192 points wide) every partial sum of a running
// double sum would be exact too, so the result is the same to the last bit,
// and the point loop is left with the three height sums alone.
struct PlaneSums {
    WeightMoments weights;
    double sz = 0, sxz = 0, syz = 0;

    // (1, y) for every row of the grid.
    std::vector<Pair> oneY;

    explicit PlaneSums(int n) : oneY(static_cast<std::size_t>(n)) {
        for (int y = 0; y < n; ++y) oneY[y] = Pair{1, static_cast<double>(y)};
    }

    // Column x: heights z(y) for y in [yFirst, yLast], weights w(y) (null
    // when every weight is 1) with their sums c and, when they are all 0 or
    // 1, the runs of 1s. Adds
    //   Sw += w, Sx += x*w, Sy += y*w, Sxx += x*x*w, Syy += y*y*w, Sxy += x*y*w
    // (from c, whole numbers) and, point by point in order,
    //   Sz += z*w, Sxz += (x*z)*w, Syz += (y*z)*w.
    void addColumn(int x, const double* z, int yFirst, int yLast, const ColumnWeights& c,
                   const int16_t* w, std::span<const RowRun> unitRuns = {}) {
        if (c.allZero) return;  // adds exact zeros for finite heights
        weights.addColumn(x, c);
        const double xd = x;
        // Local copies keep the running sums in registers (a store to a
        // member might alias the heights).
        double lz = sz, lxz = sxz, lyz = syz;
        if (c.allUnit) {
            // Multiplying by a unit weight changes nothing. Sz and Syz advance
            // side by side as (z, z) * (1, y): z * 1 is z.
            Pair zy = {lz, lyz};
            for (int y = yFirst; y <= yLast; ++y) {
                zy += Pair{z[y], z[y]} * oneY[y];
                lxz += xd * z[y];
            }
            lz = zy[0];
            lyz = zy[1];
        } else if (c.zeroOrUnit) {
            // The points of weight 1, run after run, in the order of the
            // loop below, without a test per point. Each asks for the same
            // row of the next column ahead of its use: a run starts midway
            // into a memory page, where the processor's own prefetching of a
            // large grid starts late.
            const int n = static_cast<int>(oneY.size());
            for (const RowRun& run : unitRuns) {
                for (int y = run.first; y < run.end; ++y) {
                    __builtin_prefetch(z + n + y);
                    const double yd = y;
                    lz += z[y];
                    lxz += xd * z[y];
                    lyz += yd * z[y];
                }
            }
        } else {
            for (int y = yFirst; y <= yLast; ++y) {
                if (w[y] == 0) continue;  // adds exact zeros for finite heights
                const double yd = y;
                if (w[y] == 1) {
                    lz += z[y];
                    lxz += xd * z[y];
                    lyz += yd * z[y];
                } else {
                    const double wd = w[y];
                    lz += z[y] * wd;
                    lxz += (xd * z[y]) * wd;
                    lyz += (yd * z[y]) * wd;
                }
            }
        }
        sz = lz;
        sxz = lxz;
        syz = lyz;
    }
};

// Cramer's rule with every term in the order written and summed left to
// right; D is the negated determinant of the normal matrix.
PlaneCoefficients SolvePlane(const PlaneSums& sums, std::string_view what) {
    struct {
        double sw, sx, sy, sxx, syy, sxy, sz, sxz, syz;
    } const s{static_cast<double>(sums.weights.w),
              static_cast<double>(sums.weights.x),
              static_cast<double>(sums.weights.y),
              static_cast<double>(sums.weights.xx),
              static_cast<double>(sums.weights.yy),
              static_cast<double>(sums.weights.xy),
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
    PlaneSums s(n);
    MaskColumnWeights columns(weights);
    for (int x = 0; x < n; ++x) {
        const ColumnWeights c = columns.of(x);
        s.addColumn(x, heights.column(x).data(), 0, n - 1, c, weights.column(x).data(),
                    columns.unitRuns());
    }
    return SolvePlane(s, what);
}

PlaneCoefficients FitPlaneInRectangle(const HeightMatrix& heights, int xFirst, int xLast,
                                      int yFirst, int yLast, std::string_view what) {
    assert(xFirst > xLast || (heights.contains(xFirst, 0) && heights.contains(xLast, 0)));
    assert(yFirst > yLast || (heights.contains(0, yFirst) && heights.contains(0, yLast)));
    PlaneSums s(heights.size());
    const ColumnWeights c = UnitWeights(yFirst, yLast);
    for (int x = xFirst; x <= xLast; ++x) {
        s.addColumn(x, heights.column(x).data(), yFirst, yLast, c, nullptr);
    }
    return SolvePlane(s, what);
}

}  // namespace tower
