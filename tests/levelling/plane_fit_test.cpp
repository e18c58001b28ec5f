/*
 * Checks the weighted plane fit and what is built on it. FitPlane returns p0 with the x and y
 * slopes negated, and the error it throws names the fit. SubtractPlane takes the plane off into an
 * output grid that it resizes, and it returns the extremes of the result. FitPlaneInRectangle must
 * give exactly the masked fit. TiltAnglesOf turns the slopes, the grid size and the scan size into
 * angles in degrees of the plane's upward normal, 90 for a level plane.
 */
#include "levelling/plane_fit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/error.h"
#include "levelling/tilt.h"
#include "levelling/weight_masks.h"

namespace tower {
namespace {

using ::testing::HasSubstr;

HeightMatrix PlaneGrid(int n, double a, double b, double c) {
    HeightMatrix z(n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) z(x, y) = a + b * x + c * y;
    }
    return z;
}

TEST(FitPlane, RecoversPlaneWithReversedSlopesAndSubtractsIt) {
    HeightMatrix z = PlaneGrid(256, 5, 2, -3);
    WeightMatrix w;
    // Rows strictly between 9 and 13 are weighted; an empty band from 300 to 300 adds none.
    BuildLineWeight({9, 13, 300, 300}, 256, w);  // rows 10, 11, 12
    // Unweighted points have no influence, whatever they hold.
    z(0, 0) = 1e6;
    z(100, 200) = std::numeric_limits<double>::quiet_NaN();
    const PlaneCoefficients p = FitPlane(z, w, "tilt plane");
    EXPECT_NEAR(p.p0, 5, 1e-9);
    // The slope of 2 comes back as -2, and -3 as 3.
    EXPECT_NEAR(p.p1, -2, 1e-12);
    EXPECT_NEAR(p.p2, 3, 1e-12);

    z(0, 0) = 5;
    // Both cells get their plane values again: 5 + 2 * 100 - 3 * 200.
    z(100, 200) = 5 + 200 - 600;
    HeightMatrix tilted(3, 99.0);  // a reused buffer of another size
    // SubtractPlane takes the reversed signs into account, so the plane cancels to zero.
    const Extremes e = SubtractPlane(z, p, tilted);
    ASSERT_EQ(tilted.size(), 256);
    for (double v : tilted.values()) ASSERT_NEAR(v, 0, 1e-8);
    EXPECT_EQ(e, (Extremes{0, 0}));
}

TEST(FitPlane, NoisyPlaneOverTwoBandsIsRecovered) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    HeightMatrix z = PlaneGrid(128, 40, 0.25, -0.125);
    for (double& v : z.values()) v += noise(rng);
    WeightMatrix w;
    BuildLineWeight({5, 30, 90, 120}, 128, w);
    const PlaneCoefficients p = FitPlane(z, w, "tilt plane");
    EXPECT_NEAR(p.p0, 40, 0.05);
    EXPECT_NEAR(p.p1, -0.25, 1e-3);
    EXPECT_NEAR(p.p2, 0.125, 1e-3);
}

TEST(FitPlane, WeightOnOneLineOrNoneIsAnErrorNamingTheFit) {
    const HeightMatrix z = PlaneGrid(32, 1, 2, 3);
    struct Case {
        const char* name;
        LineRows rows;
    };
    // A single row fixes no slope across rows, and an empty band weights nothing.
    for (const Case& c : {Case{"one row", {9, 11, 40, 40}}, Case{"no row", {11, 9, 40, 30}}}) {
        SCOPED_TRACE(c.name);
        WeightMatrix w;
        BuildLineWeight(c.rows, 32, w);
        try {
            FitPlane(z, w, "tilt plane over the reference lines");
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(),
                        HasSubstr("tilt plane over the reference lines cannot be fitted"));
        }
    }
    WeightMatrix diagonal(32);
    for (int i = 0; i < 32; ++i) diagonal(i, i) = 1;
    // Diagonal points all have x = y, so they lie on one line, which fixes no plane.
    EXPECT_THROW(FitPlane(z, diagonal, "top plane"), Error);
    // A weight grid of side 16 against heights of side 32 is rejected.
    EXPECT_THROW(FitPlane(z, WeightMatrix(16, 1), "top plane"), Error);
}

TEST(FitPlane, RectangleFitEqualsMaskedFitBitForBit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> height(-1000, 1000);
    HeightMatrix z(64);
    for (double& v : z.values()) v = height(rng);
    // Mask of x0 < x <= x1, y0 < y <= y1 for corners (10, 20) and (40, 33).
    WeightMatrix mask(64);
    for (int x = 11; x <= 40; ++x) {
        for (int y = 21; y <= 33; ++y) mask(x, y) = 1;
    }
    // Exact equality: the rectangle form must sum the same points in a way that gives the same
    // bits.
    EXPECT_EQ(FitPlane(z, mask, "top plane"), FitPlaneInRectangle(z, 11, 40, 21, 33, "top plane"));
    // Equal x bounds leave one column, on which no plane can be fitted.
    EXPECT_THROW(FitPlaneInRectangle(z, 11, 11, 21, 33, "top plane"), Error);
}

TEST(TiltAngles, AnglesOfTheUpwardNormal) {
    const double pi = 4 * std::atan(1.0);
    EXPECT_DOUBLE_EQ(ArcCos(0), pi / 2);
    EXPECT_NEAR(ArcCos(0.5), pi / 3, 1e-15);
    EXPECT_NEAR(ArcCos(-0.5), 2 * pi / 3, 1e-15);

    const int n = 256;
    const double scan = 5000;  // length unit per image side
    struct Case {
        const char* name;
        double slopeX, slopeY;  // height per unit of length
        double thetaX, thetaY;
    };
    const double t10 = std::tan(10 * pi / 180);
    // Each angle is 90 plus the slope angle along its axis, so 45 degrees rising gives 135 and 10
    // degrees falling gives 80.
    const Case cases[] = {
        {"level", 0, 0, 90, 90},
        {"rising along x at 45 degrees", 1, 0, 135, 90},
        {"rising along y at 10 degrees", 0, t10, 90, 100},
        {"falling along y at 10 degrees", 0, -t10, 90, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Length of one grid step, 5000 / 256, which turns a slope per unit of length into height
        // per step.
        const double perStep = scan / n;
        const HeightMatrix z = PlaneGrid(n, 3, c.slopeX * perStep, c.slopeY * perStep);
        WeightMatrix w;
        BuildLineWeight({10, 50, 100, 200}, n, w);
        const TiltAngles a = TiltAnglesOf(FitPlane(z, w, "tilt plane"), n, scan);
        EXPECT_NEAR(a.thetaX, c.thetaX, 1e-9);
        EXPECT_NEAR(a.thetaY, c.thetaY, 1e-9);
    }
    // A zero or NaN scan size is refused, since neither gives a length per grid step.
    EXPECT_THROW(TiltAnglesOf({}, n, 0), Error);
    EXPECT_THROW(TiltAnglesOf({}, n, std::numeric_limits<double>::quiet_NaN()), Error);
}

}  // namespace
}  // namespace tower
