/*
 * Tests TowerVolume. For each cell between the rectangle's corners it takes the mean height of the
 * cell's four corners above the base plane and multiplies it by the squared pixel size. Only cells
 * with a positive mean add to the total. Empty rectangles give zero, and rectangles reaching past
 * the grid raise an Error.
 */
#include "measure/tower_volume.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "measure_fixtures.h"

namespace tower {
namespace {

using test::BoxTower;
using test::Rect;

TEST(TowerVolume, CellsAboveTheBasePlaneCountOnly) {
    // Flat region 5 above the base plane: 2 x 2 cells of 100^2 x 5.
    BoxTower flat(64, 3, 5, 0, 63, 0, 63);
    // Corners 10 to 12 by 20 to 22 span 2 x 2 cells, each 100 x 100 x 5 = 50000.
    EXPECT_EQ(TowerVolume(flat.flattened, flat.basePlane, Rect(10, 20, 12, 22), 100), 200000);

    struct Case {
        const char* name;
        double upperLeft, upperRight, lowerLeft, lowerRight;  // above the plane
        double expected;                                      // in units of s^2
    };
    const Case cases[] = {
        {"mean below the plane adds nothing", 3, -5, 3, -5, 0},
        {"mean above the plane", 3, -1, 3, -1, 1},
        {"mean exactly on the plane", 2, -2, 2, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty tower ranges leave the heights equal to the base of 10, so each case's four
        // offsets are the only heights above the plane.
        BoxTower g(32, 10, 0, 0, -1, 0, -1);
        g.flattened(4, 6) += c.upperLeft;
        g.flattened(5, 6) += c.upperRight;
        g.flattened(4, 7) += c.lowerLeft;
        g.flattened(5, 7) += c.lowerRight;
        // With pixel size 2 each unit of mean height is worth 4. For example, (3 - 1 + 3 - 1) / 4
        // = 1 gives 4.
        EXPECT_EQ(TowerVolume(g.flattened, g.basePlane, Rect(4, 6, 5, 7), 2), 4 * c.expected);
    }
}

TEST(TowerVolume, EmptyRectanglesGiveZeroWithoutReading) {
    BoxTower g(64, 0, 5, 0, 63, 0, 63);
    const auto zero = [&](SelectionRectangle r) {
        return TowerVolume(g.flattened, g.basePlane, r, 1);
    };
    EXPECT_EQ(zero(Rect(10, 20, 10, 40)), 0);    // zero width
    EXPECT_EQ(zero(Rect(40, 20, 10, 40)), 0);    // dragged left
    EXPECT_EQ(zero(Rect(10, 40, 30, 20)), 0);    // dragged up
    // The rectangle lies far outside the grid on both sides, yet it still gives zero rather than
    // the outside-the-grid error.
    EXPECT_EQ(zero(Rect(900, 10, -50, 40)), 0);  // dragged left, far off the grid
    BoxTower level(64, 7, 0, 0, -1, 0, -1);
    EXPECT_EQ(TowerVolume(level.flattened, level.basePlane, Rect(0, 0, 63, 63), 1), 0);
}

TEST(TowerVolume, BoxTowerVolumeIncludesItsHalfCoveredEdgeCells) {
    // Tower points x 110..140, y 90..160, 10 high: 30 x 70 full cells, 200
    // edge cells with two corners up, 4 corner cells with one.
    BoxTower g(256, 2, 10, 110, 140, 90, 160);
    const double s = 19.53125;
    EXPECT_DOUBLE_EQ(TowerVolume(g.flattened, g.basePlane, Rect(100, 80, 150, 170), s),
                     s * s * (30 * 70 * 10 + 200 * 5 + 4 * 2.5));
}

TEST(TowerVolume, RectangleReachingOutsideTheGridIsAnError) {
    BoxTower g(256, 0, 1, 0, 0, 0, 0);
    try {
        // The whole message is checked once; the loop below checks only its frame, since the
        // corners printed differ.
        TowerVolume(g.flattened, g.basePlane, Rect(10, 20, 300, 40), 1);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "The tower rectangle (10, 20)-(300, 40) reaches outside the 256 x 256 grid");
    }
    for (const SelectionRectangle& r :
         {Rect(10, 20, 300, 40), Rect(-1, 20, 30, 40), Rect(10, 20, 255.5, 40)}) {
        try {
            TowerVolume(g.flattened, g.basePlane, r, 1);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith("The tower rectangle ("));
            EXPECT_THAT(e.what(), ::testing::EndsWith("reaches outside the 256 x 256 grid"));
        }
    }
    // 254.5 rounds to 254: inside.
    EXPECT_NO_THROW(TowerVolume(g.flattened, g.basePlane, Rect(10, 20, 254.5, 40), 1));
}

}  // namespace
}  // namespace tower
