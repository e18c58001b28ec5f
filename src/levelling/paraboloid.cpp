#include "levelling/paraboloid.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/vectorize.h"
#include "levelling/column_weights.h"
#include "levelling/double_pair.h"
#include "levelling/extremes_tracker.h"
#include "levelling/lu_solver.h"
#include "levelling/scan_size.h"

namespace tower {

namespace {

constexpr const char* kWhat = "The paraboloid over the reference lines cannot be fitted: ";

using Pair = DoublePair;

// Sums of w * x^p * y^q (the moments) and of w * z * x^p * y^q.
//
// Every term of a moment is a product of whole numbers, exact in doubles. The
// moments of degree two or less have totals below 2^53 for every grid up to
// 8192 points wide, so every partial sum is exact in any order: they are
// kept in 64-bit integers, per column first. The moments of degree three and
// four outgrow 2^53 on grids wider than about 590 points and are then rounded
// as they accumulate, so they, like the height moments, are summed point by
// point in grid order, in pairs:
// (m40, m30), (m22, m12), (m21, hy), (m04, m03), (hx2, hx), (hy2, h).
struct RunningMoments {
    Pair m40m30 = {0, 0}, m22m12 = {0, 0}, m21hy = {0, 0}, m04m03 = {0, 0}, hx2hx = {0, 0},
         hy2h = {0, 0};
};

struct ParaboloidMoments {
    WeightMoments weights;  // m00, m10, m01, m20, m02, m11
    RunningMoments running;

    // Per row, built once per fit: (y^2, y^2), (y, y), (y^4, y^3), (y^2, 1).
    std::vector<Pair> y2y2, yy, y4y3, y2one;

    explicit ParaboloidMoments(int n) : y2y2(n), yy(n), y4y3(n), y2one(n) {
        for (int y = 0; y < n; ++y) {
            const double yd = y, y2 = yd * yd, y3 = y2 * yd, y4 = y2 * y2;
            y2y2[y] = Pair{y2, y2};
            yy[y] = Pair{yd, yd};
            y4y3[y] = Pair{y4, y3};
            y2one[y] = Pair{y2, 1};  // z * 1 is z
        }
    }

    // Adds column x: m_pq += w * x^p * y^q from the column's weight sums for
    // p + q <= 2, and point by point in order for the moments of degree three
    // and four and the height moments h_pq += (w * z) * x^p * y^q. `unitRuns`:
    // the runs of 1s when every weight is 0 or 1. Returns whether the column
    // carries weight.
    bool addColumn(int x, const double* z, const int16_t* w, const ColumnWeights& c,
                   std::span<const RowRun> unitRuns) {
        weights.addColumn(x, c);
        if (c.allZero) return c.w != 0;  // adds exact zeros for finite heights

        const double xd = x, x2 = xd * xd, x3 = x2 * xd, x4 = x2 * x2;
        const Pair x4x3 = {x4, x3}, x2x = {x2, xd};
        const int n = static_cast<int>(y2y2.size());
        // A local copy keeps the running sums in registers (stores to members
        // might alias the heights).
        RunningMoments f = running;
        // With a unit weight the multiplications by it are left out: they
        // change nothing.
        const auto addUnitPoint = [&](int y) {
            const Pair zz = {z[y], z[y]};
            f.m40m30 += x4x3;
            f.m22m12 += x2x * y2y2[y];
            f.m21hy += Pair{x2, z[y]} * yy[y];
            f.m04m03 += y4y3[y];
            f.hx2hx += zz * x2x;
            f.hy2h += zz * y2one[y];
        };
        if (c.allUnit) {
            for (int y = 0; y < n; ++y) addUnitPoint(y);
        } else if (c.zeroOrUnit) {
            // The points of weight 1 in order, without a test per point,
            // each asking for the same row of the next column ahead (as the
            // plane fit does).
            for (const RowRun& run : unitRuns) {
                for (int y = run.first; y < run.end; ++y) {
                    __builtin_prefetch(z + n + y);
                    addUnitPoint(y);
                }
            }
        } else {
            for (int y = 0; y < n; ++y) {
                if (w[y] == 0) continue;  // adds exact zeros for finite heights
                if (w[y] == 1) {
                    addUnitPoint(y);
                } else {
                    // w * term for each moment, (w * z) * term for the heights.
                    const double wd = w[y], wz = wd * z[y];
                    const Pair ww = {wd, wd}, wzwz = {wz, wz};
                    f.m40m30 += ww * x4x3;
                    f.m22m12 += ww * (x2x * y2y2[y]);
                    f.m21hy += (Pair{x2, wz} * yy[y]) * Pair{wd, 1};
                    f.m04m03 += ww * y4y3[y];
                    f.hx2hx += wzwz * x2x;
                    f.hy2h += wzwz * y2one[y];
                }
            }
        }
        running = f;
        return c.w != 0;
    }
};

}  // namespace

ParaboloidCoefficients FitParaboloid(const HeightMatrix& heights, const WeightMatrix& weights) {
    const int n = heights.size();
    if (weights.size() != n) {
        throw Error(std::string(kWhat) + "its weight is " + std::to_string(weights.size()) +
                    " points wide, the grid " + std::to_string(n));
    }
    ParaboloidMoments s(n);
    std::vector<char> rowWeighted(static_cast<std::size_t>(n), 0);
    long long weightedColumns = 0;
    MaskColumnWeights columns(weights);
    for (int x = 0; x < n; ++x) {
        const int16_t* w = weights.column(x).data();
        const ColumnWeights c = columns.of(x);
        if (columns.changed()) {
            for (int y = 0; y < n; ++y) rowWeighted[y] |= w[y] != 0;
        }
        if (s.addColumn(x, heights.column(x).data(), w, c, columns.unitRuns()))
            ++weightedColumns;
    }
    const RunningMoments& f = s.running;
    const double m40 = f.m40m30[0], m30 = f.m40m30[1], m22 = f.m22m12[0], m12 = f.m22m12[1],
                 m21 = f.m21hy[0], m04 = f.m04m03[0], m03 = f.m04m03[1];
    const double hx2 = f.hx2hx[0], hx = f.hx2hx[1], hy2 = f.hy2h[0], h = f.hy2h[1], hy = f.m21hy[1];
    long long weightedRows = 0;
    for (char r : rowWeighted) weightedRows += r;
    // x^2, x and 1 (or y^2, y and 1) are dependent on fewer than three
    // distinct values, and the fit would be meaningless.
    if (weightedRows < 3 || weightedColumns < 3) {
        throw Error(std::string(kWhat) +
                    "it needs weight on at least three rows and three columns, " +
                    "and the weight lies on " + std::to_string(weightedRows) + " rows and " +
                    std::to_string(weightedColumns) + " columns");
    }

    const auto d = [](int64_t v) { return static_cast<double>(v); };
    const WeightMoments& m = s.weights;
    const std::optional<ParaboloidCoefficients> p =
        SolveParaboloidSums({m40, m22, m30, m21, d(m.xx), m04, m12, m03, d(m.yy), d(m.xy), d(m.x),
                             d(m.y), d(m.w), hx2, hy2, hx, hy, h});
    if (!p) {
        throw Error(std::string(kWhat) + "its normal equations are singular (" +
                    kSingularMatrixText + ")");
    }
    return *p;
}

std::optional<ParaboloidCoefficients> SolveParaboloidSums(const ParaboloidSums& s) {
    const double table[5][5] = {{s.m40, s.m22, s.m30, s.m21, s.m20},
                                {s.m22, s.m04, s.m12, s.m03, s.m02},
                                {s.m30, s.m12, s.m20, s.m11, s.m10},
                                {s.m21, s.m03, s.m11, s.m02, s.m01},
                                {s.m20, s.m02, s.m10, s.m01, s.m00}};
    OneBasedMatrix a(5);
    for (int r = 1; r <= 5; ++r) {
        for (int c = 1; c <= 5; ++c) a(r, c) = table[r - 1][c - 1];
    }
    OneBasedVector b = {0, s.h20, s.h02, s.h10, s.h01, s.h00};
    if (SolveLinearSystem(a, b, 5) == SolveStatus::SingularMatrix) return std::nullopt;
    const double A = b[1], B = b[2], cx = b[3], cy = b[4], e = b[5];
    ParaboloidCoefficients p;
    p.a = A;
    p.b = B;
    p.x0 = A == 0 ? 0 : -cx / (2 * A);
    p.y0 = B == 0 ? 0 : -cy / (2 * B);
    p.c = e - (A * (p.x0 * p.x0) + B * (p.y0 * p.y0));
    return p;
}

SlopeFactors SlopeFactorsOf(const ParaboloidCoefficients& p, int n, double scanSize) {
    RequireScanSize(scanSize);
    return {(p.a * n / scanSize) * 2, (p.b * n / scanSize) * 2};
}

namespace {

// min(r, min over i of a[i] - b[i]): a difference below the running value
// replaces it. Four independent running values share the work; the smallest
// does not depend on the order, except for the sign of a zero result, which
// no caller looks at.
double MinDifference(std::span<const double> a, std::span<const double> b, double r) {
    assert(a.size() == b.size());
    DoublePair lane0 = {r, r}, lane1 = lane0;
    const std::size_t n = a.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const DoublePair d0 = LoadPair(&a[i]) - LoadPair(&b[i]);
        const DoublePair d1 = LoadPair(&a[i + 2]) - LoadPair(&b[i + 2]);
        lane0 = d0 < lane0 ? d0 : lane0;
        lane1 = d1 < lane1 ? d1 : lane1;
    }
    for (double v : {lane0[0], lane0[1], lane1[0], lane1[1]}) r = v < r ? v : r;
    for (; i < n; ++i) {
        const double diff = a[i] - b[i];
        if (diff < r) r = diff;
    }
    return r;
}

// The same for a column against the model before any lowering,
// a(i) - (ax + bTerms(i)), each model value made as the model column's is and
// never stored.
double MinResidual(const double* a, double ax, const double* bTerms, std::size_t n, double r) {
    const DoublePair axax = {ax, ax};
    DoublePair lane0 = {r, r}, lane1 = lane0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const DoublePair d0 = LoadPair(a + i) - (axax + LoadPair(bTerms + i));
        const DoublePair d1 = LoadPair(a + i + 2) - (axax + LoadPair(bTerms + i + 2));
        lane0 = d0 < lane0 ? d0 : lane0;
        lane1 = d1 < lane1 ? d1 : lane1;
    }
    for (double v : {lane0[0], lane0[1], lane1[0], lane1[1]}) r = v < r ? v : r;
    for (; i < n; ++i) {
        const double diff = a[i] - (ax + bTerms[i]);
        if (diff < r) r = diff;
    }
    return r;
}

// ((y - Y0) * gy)^2 for every row: the y half of the slope cosine, the same
// for every column.
void RowSlopeTerms(const ParaboloidCoefficients& p, SlopeFactors g, int n,
                   std::vector<double>& rows) {
    rows.resize(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) {
        const double v = (y - p.y0) * g.gy;
        rows[y] = v * v;
    }
}

// f(y) = (1 / sqrt((u2 + rowTerms(y)) + 1)) * (t(y) - model(y)) for the n
// points of one column: the slope correction, where the flattening spends
// most of its time.
TOWER_ALSO_FOR_AVX2
void SlopeCorrectColumn(const double* t, const double* model, const double* rowTerms, double u2,
                        int n, double* f) {
    TOWER_INDEPENDENT_ITERATIONS
    for (int y = 0; y < n; ++y) f[y] = (1 / std::sqrt((u2 + rowTerms[y]) + 1)) * (t[y] - model[y]);
}

}  // namespace

Extremes LowerAndFlatten(const HeightMatrix& tilted, const ParaboloidCoefficients& p,
                         double scanSize, HeightMatrix& flattened) {
    assert(&flattened != &tilted);
    const int n = tilted.size();
    const SlopeFactors g = SlopeFactorsOf(p, n, scanSize);
    flattened.resizeForOverwrite(n);
    std::vector<double> rowTerms;
    RowSlopeTerms(p, g, n, rowTerms);
    // b*(y - Y0)^2, the y half of the model, the same for every column.
    std::vector<double> bTerms(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) {
        const double dy = y - p.y0;
        bTerms[y] = p.b * (dy * dy);
    }

    // The model is never stored as a grid: each pass builds it a column at a
    // time, A*(x - X0)^2 + B*(y - Y0)^2 with the lowerings found so far added
    // one after another, the same additions in the same order as a stored
    // model lowered in place, so every value is the same to the last bit.
    std::vector<double> lowerings;
    std::vector<double> model(static_cast<std::size_t>(n));
    const auto aTerm = [&](int x) {
        const double dx = x - p.x0;
        return p.a * (dx * dx);
    };
    const auto modelColumn = [&](int x) {
        const double ax = aTerm(x);
        for (int y = 0; y < n; ++y) model[y] = ax + bTerms[y];
        for (double lower : lowerings) {
            for (int y = 0; y < n; ++y) model[y] = model[y] + lower;
        }
    };

    // Each pass measures r = min(10000, min over (x, y) of tilted(x, y) -
    // model(x, y)). Every pass after the first also writes the slope-corrected
    // heights as if it were the last,
    //   flattened(x, y) = (1 / sqrt(((x - X0)*gx)^2 + ((y - Y0)*gy)^2 + 1)) *
    //                     (tilted(x, y) - model(x, y)),
    // and their extremes; the pass that finds no negative residual leaves the
    // model final, and what it wrote is the flattened image. A fit's
    // residuals take both signs, so the first pass almost never ends the
    // lowering, and it spares the square roots; it meets the model before
    // any lowering, which it makes point by point without storing it. A
    // writing pass after which nothing is lowered need not measure.
    ExtremesTracker extremes;
    const auto writingPass = [&](bool measures) {
        extremes = ExtremesTracker{};
        double r = 10000;
        for (int x = 0; x < n; ++x) {
            modelColumn(x);
            const double* t = tilted.column(x).data();
            double* f = flattened.column(x).data();
            const double u = (x - p.x0) * g.gx;
            SlopeCorrectColumn(t, model.data(), rowTerms.data(), u * u, n, f);
            extremes.visitAll(flattened.column(x));
            if (measures) r = MinDifference(tilted.column(x), model, r);
        }
        return r;
    };

    // Each lowering leaves the touching point's residual at 0 up to the
    // rounding of one addition, so more than a few passes means the data are
    // not finite numbers.
    constexpr int kMaxPasses = 64;
    double r = 10000;
    for (int x = 0; x < n; ++x) {
        r = MinResidual(tilted.column(x).data(), aTerm(x), bTerms.data(),
                        static_cast<std::size_t>(n), r);
    }
    if (r >= 0) {
        writingPass(false);  // the built model is final
    } else {
        for (int passes = 1; r < 0; ++passes) {
            if (passes == kMaxPasses) {
                throw Error("The paraboloid could not be lowered under the data");
            }
            lowerings.push_back(r);
            r = writingPass(true);
        }
    }
    return extremes.result();
}

}  // namespace tower
