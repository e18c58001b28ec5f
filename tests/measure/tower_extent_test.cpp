// Where the tower stands in a box: the half-height extent the offered tower
// box grows to hold.

#include "measure/tower_extent.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

// A 4 x 3 mesa of height 10 at x 10..13, y 20..22 on a floor of 1, with one
// point at 6 (above the half height 5.5) beside it.
HeightMatrix Mesa() {
    HeightMatrix grid(40, 1.0);
    for (int x = 10; x <= 13; ++x)
        for (int y = 20; y <= 22; ++y) grid(x, y) = 10;
    grid(9, 21) = 6;
    return grid;
}

TEST(HalfHeightExtent, HoldsEveryPointAboveHalfTheTowersHeight) {
    const HeightMatrix grid = Mesa();
    EXPECT_EQ(HalfHeightExtent(grid, {0, 0, 39, 39}), (GridBox{9, 20, 13, 22}));
    // Corners in any order, reaching past the grid: the same search.
    EXPECT_EQ(HalfHeightExtent(grid, {45, 30, -3, 5}), (GridBox{9, 20, 13, 22}));
    // A box that cuts the tower finds the part inside it.
    EXPECT_EQ(HalfHeightExtent(grid, {12, 0, 39, 39}), (GridBox{12, 20, 13, 22}));
}

TEST(HalfHeightExtent, NothingWhereNothingRises) {
    EXPECT_FALSE(HalfHeightExtent(HeightMatrix(8, 3.0), {0, 0, 7, 7}));
    EXPECT_FALSE(HalfHeightExtent(Mesa(), {50, 50, 60, 60}));
    EXPECT_FALSE(HalfHeightExtent(HeightMatrix(), {0, 0, 1, 1}));
}

}  // namespace
}  // namespace tower
