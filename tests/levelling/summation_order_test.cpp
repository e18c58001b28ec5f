// The fits gather their sums of whole numbers in integers and skip points of
// weight 0; the grid passes work with row tables and running values in
// several lanes. These tests hold them to the plain forms in
// levelling/reference_levelling: the results must agree to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/rounding.h"
#include "levelling/extremes.h"
#include "levelling/paraboloid.h"
#include "levelling/plane_fit.h"
#include "levelling/plane_matrix.h"
#include "levelling/reference_levelling.h"
#include "levelling/tilt.h"

namespace tower {
namespace {

struct Scene {
    HeightMatrix z;
    WeightMatrix w;
};

// Noisy bowl; weight on bands of rows, one column range, or everywhere.
Scene MakeScene(int n, int pattern, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-3, 3);
    Scene s{HeightMatrix(n), WeightMatrix(n)};
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            s.z(x, y) = 0.01 * (x - n / 3.0) * (x - n / 3.0) +
                        0.02 * (y - n / 2.0) * (y - n / 2.0) + noise(rng);
            const bool inBands = (y > n / 10 && y < n / 4) || (y > 3 * n / 5 && y < 4 * n / 5);
            const int weights[] = {inBands ? 1 : 0, (x > 5 && x < n / 2) ? 1 : 0, 1};
            s.w(x, y) = static_cast<int16_t>(weights[pattern]);
        }
    }
    return s;
}

TEST(SummationOrder, FitsMatchTheRunningSumsBitForBit) {
    struct Case {
        const char* name;
        int n;
        int pattern;
    };
    // 700 points: the cubic and quartic moments outgrow 2^53 and round.
    const Case cases[] = {{"bands, 256", 256, 0},
                          {"columns, 256", 256, 1},
                          {"full, 700", 700, 2},
                          {"bands, 700", 700, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s = MakeScene(c.n, c.pattern, 17);
        EXPECT_EQ(FitPlane(s.z, s.w, "plane"), reference::FitPlane(s.z, s.w));
        EXPECT_EQ(FitParaboloid(s.z, s.w), reference::FitParaboloid(s.z, s.w));
        s.w(10, 100) = 2;  // a weight other than 0 and 1 takes the general path
        EXPECT_EQ(FitPlane(s.z, s.w, "plane"), reference::FitPlane(s.z, s.w));
        EXPECT_EQ(FitParaboloid(s.z, s.w), reference::FitParaboloid(s.z, s.w));
    }
}

TEST(SummationOrder, GridPassesMatchTheirPlainLoopsBitForBit) {
    // 7 and 257 leave points after the last group of four in each column.
    for (int n : {7, 256, 257}) {
        SCOPED_TRACE(n);
        const Scene s = MakeScene(n, 0, 29);

        const PlaneCoefficients tilt{300.5, -0.37, 0.61};
        HeightMatrix tilted;
        const Extremes found = SubtractPlane(s.z, tilt, tilted);
        HeightMatrix plain(n);
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y)
                plain(x, y) = ((tilt.p1 * x + tilt.p2 * y) + s.z(x, y)) - tilt.p0;
        }
        EXPECT_TRUE(tilted == plain);
        EXPECT_EQ(found, reference::FindExtremes(plain));

        const Extremes lifted = LiftToNonNegative(tilted, found);
        Extremes plainLifted = reference::FindExtremes(plain);
        ASSERT_LT(plainLifted.minimum, 0);
        while (plainLifted.minimum < 0) {
            const double lift = std::fabs(static_cast<double>(plainLifted.minimum));
            for (double& v : plain.values()) v = v + lift;
            plainLifted = reference::FindExtremes(plain);
        }
        EXPECT_TRUE(tilted == plain);
        EXPECT_EQ(lifted, plainLifted);

        // Every height of the first plane ends in .5: the ties round to even.
        for (const PlaneCoefficients& base : {PlaneCoefficients{0.5, -1.5, 2.5}, tilt}) {
            PlaneMatrix m;
            BuildPlaneMatrix(base, n, m);
            for (int x = 0; x < n; ++x) {
                for (int y = 0; y < n; ++y) {
                    ASSERT_EQ(m(x, y), roundHalfEven((base.p0 - base.p1 * x) - base.p2 * y))
                        << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tower
