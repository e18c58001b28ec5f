// The measurements reuse values between cells and take the planes' heights
// from row tables. These tests hold them to the plain rule, each sum one
// running double over the points in grid order (x outer, y inner) with every
// term written out: the results must agree to the last bit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/rounding.h"
#include "levelling/plane_fit.h"
#include "measure/tower_heights.h"
#include "measure/tower_volume.h"
#include "measure_fixtures.h"

namespace tower {
namespace {

using test::Rect;

double PlainTowerVolume(const HeightMatrix& f, const PlaneMatrix& p, int x0, int y0, int x1, int y1,
                        double pixelSize) {
    auto above = [&](int x, int y) { return f(x, y) - p(x, y); };
    double volume = 0;
    for (int x = x0 + 1; x <= x1; ++x) {
        for (int y = y0 + 1; y <= y1; ++y) {
            const double d =
                ((above(x - 1, y - 1) + above(x, y - 1)) + above(x - 1, y)) + above(x, y);
            const double v = std::pow(pixelSize, 2) * (d / 4);
            if (v > 0) volume = volume + v;
        }
    }
    return volume;
}

TowerHeightValues PlainTowerHeights(const HeightMatrix& f, const PlaneMatrix& p,
                                    const WeightMatrix& lowArea, int x0, int y0, int x1, int y1) {
    WeightMatrix topWeight(f.size());
    for (int x = x0 + 1; x <= x1; ++x) {
        for (int y = y0 + 1; y <= y1; ++y) topWeight(x, y) = 1;
    }
    const PlaneCoefficients top = FitPlane(f, topWeight, "top");
    const PlaneCoefficients bottom = FitPlane(f, lowArea, "bottom");
    const double b2 = roundHalfEven(bottom.p2);
    double aboveBase = 0, aboveBottom = 0, count = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            const double topHeight = (top.p0 - top.p1 * x) - top.p2 * y;
            const double bottomHeight = (bottom.p0 - bottom.p1 * x) - b2 * y;
            aboveBase = (topHeight + aboveBase) - p(x, y);
            aboveBottom = aboveBottom + (topHeight - bottomHeight);
            count = count + 1;
        }
    }
    return {aboveBase / count, aboveBottom / count};
}

TEST(SummationOrder, MeasurementsMatchThePlainSumsBitForBit) {
    // A noisy bowl with a tower on a tilted, rounded base plane.
    constexpr int kN = 97;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> noise(-2, 2);
    HeightMatrix f(kN);
    PlaneMatrix p(kN);
    WeightMatrix lowArea(kN);
    for (int x = 0; x < kN; ++x) {
        for (int y = 0; y < kN; ++y) {
            const bool tower = x > 30 && x < 70 && y > 25 && y < 75;
            f(x, y) = 0.01 * (x - 40) * (x - 40) + 0.02 * y + noise(rng) + (tower ? 35 : 0);
            p(x, y) = static_cast<int32_t>(roundHalfEven(3 + 0.05 * x - 0.03 * y));
            lowArea(x, y) = (x < 20 && y > 10 && y < 40) ? 1 : 0;
        }
    }
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"whole tower", 25, 20, 76, 80},
        {"on the top", 35, 30, 65, 70},
        {"to the grid's edges", 0, 0, kN - 1, kN - 1},
        {"three by three", 40, 40, 42, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectionRectangle r = Rect(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(TowerVolume(f, p, r, 1.7), PlainTowerVolume(f, p, c.x0, c.y0, c.x1, c.y1, 1.7));
        EXPECT_EQ(TowerHeights(f, p, lowArea, r),
                  PlainTowerHeights(f, p, lowArea, c.x0, c.y0, c.x1, c.y1));
    }
}

}  // namespace
}  // namespace tower
