#include "measure/tower_heights.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "measure_fixtures.h"

namespace tower {
namespace {

using test::BoxTower;
using ::testing::HasSubstr;
using test::Rect;

constexpr int kN = 64;

// Weight on the low area x 2..12, y 2..12.
WeightMatrix LowArea() {
    WeightMatrix w(kN);
    for (int x = 2; x <= 12; ++x) {
        for (int y = 2; y <= 12; ++y) w(x, y) = 1;
    }
    return w;
}

TEST(TowerHeights, BoxTowerOnAFlatBase) {
    BoxTower g(kN, 3, 10, 20, 50, 20, 50);
    const TowerHeightValues h =
        TowerHeights(g.flattened, g.basePlane, LowArea(), Rect(25, 25, 45, 40));
    EXPECT_NEAR(h.aboveBase, 10, 1e-9);
    EXPECT_NEAR(h.aboveBottom, 10, 1e-9);
}

TEST(TowerHeights, TopPlaneLeavesOutTheRectanglesLowerEdges) {
    // Row 24 and column 24 are on the base, the rest of the rectangle is on
    // the tower: the top plane sees only tower points.
    BoxTower g(kN, 0, 10, 25, 50, 25, 50);
    const TowerHeightValues h =
        TowerHeights(g.flattened, g.basePlane, LowArea(), Rect(24, 24, 40, 40));
    EXPECT_NEAR(h.aboveBase, 10, 1e-9);
}

TEST(TowerHeights, BottomPlaneSlopeAlongYIsRoundedHalfToEven) {
    // Low area z = 1 + k*y, so the bottom plane's third coefficient is -k;
    // the tower top stands at 10.
    struct Case {
        double k;
        int usedSlope;  // the rounded coefficient, as a rise per row
    };
    const Case cases[] = {{0.3, 0}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        BoxTower g(kN, 0, 10, 30, 40, 30, 40);
        for (int x = 2; x <= 12; ++x) {
            for (int y = 2; y <= 12; ++y) g.flattened(x, y) = 1 + c.k * y;
        }
        const TowerHeightValues h =
            TowerHeights(g.flattened, g.basePlane, LowArea(), Rect(32, 32, 36, 36));
        // Mean over y = 32..36 of 10 - (1 + usedSlope*y).
        EXPECT_NEAR(h.aboveBottom, 9 - c.usedSlope * 34.0, 1e-9);
    }
}

TEST(TowerHeights, UnusableRectanglesAndLowAreasAreErrors) {
    BoxTower g(kN, 0, 10, 20, 50, 20, 50);
    struct Case {
        const char* name;
        SelectionRectangle rect;
        WeightMatrix low;
        const char* message;
    };
    const Case cases[] = {
        {"dragged left", Rect(40, 25, 30, 35), LowArea(), "holds no grid point"},
        {"dragged up", Rect(30, 35, 40, 25), LowArea(), "holds no grid point"},
        {"one point", Rect(30, 30, 30, 30), LowArea(), "top plane of the tower rectangle"},
        {"one step wide", Rect(30, 30, 31, 40), LowArea(), "top plane of the tower rectangle"},
        {"outside", Rect(30, 30, 64, 40), LowArea(), "reaches outside the 64 x 64 grid"},
        {"no low area", Rect(25, 25, 40, 40), WeightMatrix(kN), "bottom plane of the low areas"},
        {"low area of another size", Rect(25, 25, 40, 40), WeightMatrix(32, 1), "does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TowerHeights(g.flattened, g.basePlane, c.low, c.rect);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

TEST(TowerHeights, CountsAreNotLimitedToSixteenBits) {
    // 200 x 200 = 40000 points, more than a 16-bit counter holds.
    BoxTower g(256, 0, 10, 10, 240, 10, 240);
    WeightMatrix low(256);
    for (int x = 245; x <= 250; ++x) {
        for (int y = 245; y <= 250; ++y) low(x, y) = 1;
    }
    const TowerHeightValues h = TowerHeights(g.flattened, g.basePlane, low, Rect(20, 20, 219, 219));
    EXPECT_NEAR(h.aboveBase, 10, 1e-9);
    EXPECT_NEAR(h.aboveBottom, 10, 1e-9);
}

}  // namespace
}  // namespace tower
