/*
 * Checks the levelling by a paraboloid. FitParaboloid fits a(x - x0)^2 + b(y - y0)^2 + c to the
 * heights weighted by the reference bands. LowerAndFlatten subtracts that surface without its
 * constant c, lowers the result by the smallest residual when that is negative, and divides by the
 * slope correction sqrt(u^2 + v^2 + 1) from SlopeFactorsOf. Where no lowering is needed the vertex
 * keeps height c, and the lowered results never go below zero. The merged single pass is compared
 * bit for bit with the reference separate passes and with the reference point-by-point minimum
 * scan.
 */
#include "levelling/paraboloid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/error.h"
#include "levelling/extremes.h"
#include "levelling/weight_masks.h"
#include "levelling/reference_levelling.h"

namespace tower {
namespace {

using ::testing::HasSubstr;

// Side of the test grids.
constexpr int kN = 256;

// Coefficients are given in the order a, b, c, x0, y0; the first index is x.
HeightMatrix Bowl(int n, const ParaboloidCoefficients& p) {
    HeightMatrix z(n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            z(x, y) = p.a * (x - p.x0) * (x - p.x0) + p.b * (y - p.y0) * (y - p.y0) + p.c;
        }
    }
    return z;
}

// Weights the rows strictly between each pair, here 11 to 39 and 181 to 229.
WeightMatrix ReferenceBands(int n) {
    WeightMatrix w;
    BuildLineWeight({10, 40, 180, 230}, n, w);
    return w;
}

TEST(FitParaboloid, RecoversAnExactBowlThatNeedsNoLowering) {
    const ParaboloidCoefficients truth{2, 3, 7, 100, 50};
    const HeightMatrix t = Bowl(kN, truth);
    const ParaboloidCoefficients p = FitParaboloid(t, ReferenceBands(kN));
    EXPECT_NEAR(p.a, 2, 1e-9);
    EXPECT_NEAR(p.b, 3, 1e-9);
    // An exact bowl leaves a residual of c = 7 everywhere, which is not negative, so nothing is
    // lowered.
    EXPECT_NEAR(p.c, 7, 1e-4);
    EXPECT_NEAR(p.x0, 100, 1e-7);
    EXPECT_NEAR(p.y0, 50, 1e-7);

    const double scan = 1000;
    HeightMatrix flattened;
    LowerAndFlatten(t, p, scan, flattened);
    const SlopeFactors g = SlopeFactorsOf(p, kN, scan);
    for (int x : {0, 100, 255}) {
        for (int y : {0, 50, 255}) {
            // u and v are the distances from the vertex, scaled by the slope factors.
            const double u = (x - 100) * g.gx, v = (y - 50) * g.gy;
            EXPECT_NEAR(flattened(x, y), 7 / std::sqrt(u * u + v * v + 1), 1e-3) << x << "," << y;
        }
    }
    // At the vertex u = v = 0, so the correction is 1 and the height is c itself.
    EXPECT_NEAR(flattened(100, 50), 7, 1e-3);
}

TEST(LowerAndFlatten, LowersUntilTheModelTouchesTheData) {
    const ParaboloidCoefficients truth{0.01, 0.02, 7, 120, 90};
    HeightMatrix t = Bowl(kN, truth);
    // The pit at (150, 100) is 12 below the bowl, which is 5 below the bowl without its constant
    // 7.
    t(150, 100) -= 12;  // an unweighted pit 5 below the unlowered model
    const ParaboloidCoefficients p = FitParaboloid(t, ReferenceBands(kN));
    HeightMatrix flattened;
    LowerAndFlatten(t, p, 1000, flattened);
    // Lowered by 5: the vertex, where the slope correction is 1, stands 7 + 5 above it.
    EXPECT_NEAR(flattened(120, 90), 12, 1e-6);
    // The pit is where the lowered model touches the data, so it ends at exactly 0.
    EXPECT_EQ(flattened(150, 100), 0);
    for (double v : flattened.values()) ASSERT_GE(v, 0);
}

TEST(LowerAndFlatten, MergedPassesEqualTheSeparatePassesBitForBit) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.7);
    struct Case {
        const char* name;
        ParaboloidCoefficients bowl;
        double scan;
    };
    const Case cases[] = {
        {"bowl needing lowering", {0.003, 0.001, 20, 140, 60}, 4000},
        {"dome", {-0.002, -0.004, 300, 90, 170}, 20000},
        {"huge scan size", {0.003, 0.002, 5, 128, 128}, 1e12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeightMatrix t = Bowl(kN, c.bowl);
        for (double& v : t.values()) v += noise(rng);
        const ParaboloidCoefficients p = FitParaboloid(t, ReferenceBands(kN));
        // f2 is prefilled with 5 at the final size, which shows the output is fully overwritten.
        HeightMatrix m1, f1, f2(kN, 5.0);
        const Extremes e1 = reference::FlattenInSeparatePasses(t, p, c.scan, m1, f1);
        const Extremes e2 = LowerAndFlatten(t, p, c.scan, f2);
        EXPECT_EQ(e1, e2);
        // Whole-grid equality: the single pass must give the same bits as the separate passes.
        EXPECT_TRUE(f1 == f2);
        // At a scan size of 1e12 the slope correction is close to 1, so flattened heights equal
        // the data minus the model m1 from the separate passes.
        if (c.scan > 1e9) {
            for (int i : {0, 1000, 40000}) {
                EXPECT_NEAR(f2.values()[i], t.values()[i] - m1.values()[i], 1e-9);
            }
        }
    }
}

TEST(LowerAndFlatten, BowlUnderATowerIsRemovedToWithinTheNoise) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> noise(0, 1);
    HeightMatrix t = Bowl(kN, {0.004, 0.006, -20, 110, 140});
    for (double& v : t.values()) v += noise(rng);
    // The tower covers y from 100 to 159, outside both weighted bands, so it does not affect the
    // fit.
    for (int x = 100; x < 160; ++x) {
        for (int y = 100; y < 160; ++y) t(x, y) += 40;  // the tower, between the bands
    }
    const ParaboloidCoefficients p = FitParaboloid(t, ReferenceBands(kN));
    HeightMatrix flattened;
    LowerAndFlatten(t, p, 5000, flattened);
    for (int x = 0; x < kN; ++x) {
        // Rows 20 and 200 lie inside the bands; after lowering, noise between 0 and 1 keeps them
        // below 1.2.
        for (int y : {20, 200}) ASSERT_LT(flattened(x, y), 1.2) << x;
    }
    // The tower's 40 plus the mean noise of 0.5.
    EXPECT_NEAR(flattened(130, 130), 40.5, 1.2);
}

// The smallest residual is taken in several running values at once, per
// column, the last few points of a column on their own: the lowering must be
// by the value a point-by-point scan from 10000 keeps, also with differences
// that are not numbers. With a flat model (all coefficients 0) the residuals
// are the data, the slope correction is 1, and the flattened heights are the
// data less the smallest of them.
TEST(LowerAndFlatten, LowersByTheSmallestResidualOfAPointByPointScan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Point {
        int x, y;
        double value;
    };
    struct Case {
        const char* name;
        // Heights of every point that is not listed.
        double background;  // of the 7 x 7 grid
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"in the running values", 100, {{0, 1, -3}, {3, 2, -4.25}, {6, 0, -1}}},
        {"in a column's last points", 100, {{2, 5, -2}, {5, 6, -7.5}, {1, 1, -7}}},
        {"first and last point", 100, {{0, 0, -9}, {6, 6, -9.5}}},
        {"not a number", 100, {{0, 0, nan}, {1, 4, -2}, {4, 6, nan}, {6, 3, -1}}},
        {"none negative", 100, {{2, 2, 0.0}, {3, 3, -0.0}, {4, 4, 1}}},
        {"all above 10000", 20000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeightMatrix data(7, c.background);
        for (const Point& q : c.points) data(q.x, q.y) = q.value;
        // A zero model makes the residuals the data, so the reference scan gives the smallest data
        // value.
        const double smallest = reference::MinResidual(data, HeightMatrix(7, 0.0));
        HeightMatrix flattened;
        LowerAndFlatten(data, ParaboloidCoefficients{}, 1000, flattened);
        // Only a negative smallest residual lowers; -0.0 is not below 0, and 10000 from the high
        // background lowers nothing.
        const double lowered = smallest < 0 ? smallest : 0;
        for (std::size_t i = 0; i < data.values().size(); ++i) {
            const double expected = data.values()[i] - lowered;
            // A NaN height stays NaN in the output rather than spreading to other cells.
            if (std::isnan(expected)) {
                ASSERT_TRUE(std::isnan(flattened.values()[i])) << i;
            } else {
                ASSERT_EQ(flattened.values()[i], expected) << i;
            }
        }
    }
}

TEST(FitParaboloid, TooFewWeightedRowsOrAZeroSystemIsAnError) {
    const HeightMatrix t = Bowl(kN, {1, 1, 0, 10, 10});
    struct Case {
        const char* name;
        LineRows rows;
    };
    // {10, 12, 20, 22} weights rows 11 and 21 only; the reversed pairs weight none.
    const Case cases[] = {
        {"two rows", {10, 12, 20, 22}},
        {"no rows", {12, 10, 22, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeightMatrix w;
        BuildLineWeight(c.rows, kN, w);
        try {
            FitParaboloid(t, w);
            FAIL() << "no error";
        } catch (const Error& e) {
            // The message names the fit and the need for three rows.
            EXPECT_THAT(e.what(),
                        HasSubstr("paraboloid over the reference lines cannot be fitted"));
            EXPECT_THAT(e.what(), HasSubstr("at least three rows"));
        }
    }
    // A negative scan size gives no slope factors.
    EXPECT_THROW(SlopeFactorsOf({}, kN, -1), Error);
}

}  // namespace
}  // namespace tower
