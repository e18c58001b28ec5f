// The fits gather their sums of whole numbers in integers and skip points of
// weight 0; the grid passes work with row tables and running values in
// several lanes. These tests hold them to the plain rule, one running double
// sum per quantity over every point, x outer and y inner, every term written
// out: the results must agree to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/rounding.h"
#include "levelling/extremes.h"
#include "levelling/lu_solver.h"
#include "levelling/paraboloid.h"
#include "levelling/plane_fit.h"
#include "levelling/plane_matrix.h"
#include "levelling/tilt.h"
#include "support/levelling_oracles.h"

namespace tower {
namespace {

PlaneCoefficients PlainFitPlane(const HeightMatrix& z, const WeightMatrix& w) {
    double sw = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sz = 0, sxz = 0, syz = 0;
    for (int x = 0; x < z.size(); ++x) {
        for (int y = 0; y < z.size(); ++y) {
            const double wd = w(x, y), xd = x, yd = y, zd = z(x, y);
            sw += wd;
            sx += xd * wd;
            sy += yd * wd;
            sxx += xd * xd * wd;
            syy += yd * yd * wd;
            sxy += xd * yd * wd;
            sz += zd * wd;
            sxz += xd * zd * wd;
            syz += yd * zd * wd;
        }
    }
    const double d =
        -sw * sxx * syy + sw * (sxy * sxy) + syy * (sx * sx) - 2 * sx * sy * sxy + sxx * (sy * sy);
    return {-(syy * sxx * sz - (sxy * sxy) * sz - syy * sx * sxz + sxy * sy * sxz + sxy * sx * syz -
              sxx * sy * syz) /
                d,
            -(syy * sx * sz - sxy * sy * sz - syy * sw * sxz + (sy * sy) * sxz + sxy * sw * syz -
              sx * sy * syz) /
                d,
            (sxy * sx * sz - sxx * sy * sz - sxy * sw * sxz + sx * sy * sxz + sxx * sw * syz -
             (sx * sx) * syz) /
                d};
}

ParaboloidCoefficients PlainFitParaboloid(const HeightMatrix& z, const WeightMatrix& w) {
    double m40 = 0, m22 = 0, m30 = 0, m21 = 0, m20 = 0, m04 = 0, m12 = 0, m03 = 0, m02 = 0, m11 = 0,
           m10 = 0, m01 = 0, m00 = 0, hx2 = 0, hy2 = 0, hx = 0, hy = 0, h = 0;
    for (int x = 0; x < z.size(); ++x) {
        for (int y = 0; y < z.size(); ++y) {
            const double wd = w(x, y), xd = x, yd = y, zd = z(x, y);
            m40 += wd * (xd * xd * xd * xd);
            m22 += wd * (xd * xd) * (yd * yd);
            m30 += wd * (xd * xd * xd);
            m21 += wd * (xd * xd) * yd;
            m20 += wd * (xd * xd);
            m04 += wd * (yd * yd * yd * yd);
            m12 += wd * xd * (yd * yd);
            m03 += wd * (yd * yd * yd);
            m02 += wd * (yd * yd);
            m11 += wd * xd * yd;
            m10 += wd * xd;
            m01 += wd * yd;
            m00 += wd;
            hx2 += wd * zd * (xd * xd);
            hy2 += wd * zd * (yd * yd);
            hx += wd * zd * xd;
            hy += wd * zd * yd;
            h += wd * zd;
        }
    }
    OneBasedMatrix a(5);
    const double t[5][5] = {{m40, m22, m30, m21, m20},
                            {m22, m04, m12, m03, m02},
                            {m30, m12, m20, m11, m10},
                            {m21, m03, m11, m02, m01},
                            {m20, m02, m10, m01, m00}};
    for (int r = 1; r <= 5; ++r) {
        for (int c = 1; c <= 5; ++c) a(r, c) = t[r - 1][c - 1];
    }
    OneBasedVector b = {0, hx2, hy2, hx, hy, h};
    EXPECT_EQ(SolveLinearSystem(a, b, 5), SolveStatus::Solved);
    ParaboloidCoefficients p{b[1], b[2], 0, 0, 0};
    p.x0 = p.a == 0 ? 0 : -b[3] / (2 * p.a);
    p.y0 = p.b == 0 ? 0 : -b[4] / (2 * p.b);
    p.c = b[5] - (p.a * (p.x0 * p.x0) + p.b * (p.y0 * p.y0));
    return p;
}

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
        EXPECT_EQ(FitPlane(s.z, s.w, "plane"), PlainFitPlane(s.z, s.w));
        EXPECT_EQ(FitParaboloid(s.z, s.w), PlainFitParaboloid(s.z, s.w));
        s.w(10, 100) = 2;  // a weight other than 0 and 1 takes the general path
        EXPECT_EQ(FitPlane(s.z, s.w, "plane"), PlainFitPlane(s.z, s.w));
        EXPECT_EQ(FitParaboloid(s.z, s.w), PlainFitParaboloid(s.z, s.w));
    }
}

TEST(SummationOrder, GridPassesMatchTheirPlainLoopsBitForBit) {
    using test::LiteralExtremes;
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
        EXPECT_EQ(found, LiteralExtremes(plain));

        const Extremes lifted = LiftToNonNegative(tilted, found);
        Extremes plainLifted = LiteralExtremes(plain);
        ASSERT_LT(plainLifted.minimum, 0);
        while (plainLifted.minimum < 0) {
            const double lift = std::fabs(static_cast<double>(plainLifted.minimum));
            for (double& v : plain.values()) v = v + lift;
            plainLifted = LiteralExtremes(plain);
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
