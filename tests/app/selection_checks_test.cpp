/*
 * Tests the rectangle checks that a selection must pass on a square grid of a given side. Each
 * check takes a rectangle built by RectangleFromCorners and returns nullopt to accept it or a
 * reason string. The table pairs a check with a rectangle and a piece of the reason it should
 * give. A second test shows that large areas are accepted.
 */
#include "app/selection_checks.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

// Each rule of the rectangle checks, one rectangle each, on a 64 x 64 grid:
// nullptr where the rectangle is accepted, else a piece of the reason.
TEST(SelectionChecks, RectangleToReason) {
    using Check = std::optional<std::string> (*)(const SelectionRectangle&, int);
    struct Case {
        const char* name;
        Check check;
        SelectionRectangle r;
        const char* reason;
    };
    // Grid indices run from 0 to 63. Coordinates are rounded half to even before the bounds test,
    // so 63.5 becomes 64 and is outside, while 62.5 becomes 62 and is inside. The tower box needs
    // three grid points a side: 10 to 12 passes, 10 to 11 is refused. For the roughness area a
    // two-by-one line passes and a single point is refused. Both checks refuse a rectangle dragged
    // up or left.
    const Case cases[] = {
        {"on the grid", CheckInsideGrid, RectangleFromCorners(0, 0, 63, 63), nullptr},
        {"past the last index", CheckInsideGrid, RectangleFromCorners(0, 0, 64, 10),
         "outside the image at (64, 10)"},
        {"before the first index", CheckInsideGrid, RectangleFromCorners(-1, 5, 10, 10),
         "outside the image at (-1, 5)"},
        {"63.5 rounds to 64", CheckInsideGrid, RectangleFromCorners(1, 1, 63.5, 2),
         "outside the image"},
        {"62.5 rounds to 62", CheckInsideGrid, RectangleFromCorners(1, 1, 62.5, 2), nullptr},
        {"tower box three by three", CheckTowerAgain, RectangleFromCorners(10, 10, 12, 12),
         nullptr},
        {"tower box two wide", CheckTowerAgain, RectangleFromCorners(10, 10, 11, 12),
         "at least 3 grid points"},
        {"tower box dragged up", CheckTowerAgain, RectangleFromCorners(10, 12, 12, 10),
         "drawn right and down"},
        {"tower box off the grid", CheckTowerAgain, RectangleFromCorners(10, 10, 70, 20),
         "outside the image"},
        {"roughness line of two", CheckRoughnessArea, RectangleFromCorners(5, 5, 6, 5), nullptr},
        {"roughness of one point", CheckRoughnessArea, RectangleFromCorners(5, 5, 5, 5),
         "at least 2 grid points"},
        {"roughness dragged left", CheckRoughnessArea, RectangleFromCorners(9, 5, 5, 9),
         "drawn right and down"},
        {"roughness off the grid", CheckRoughnessArea, RectangleFromCorners(60, 60, 64, 63),
         "outside the image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same 64-point grid.
        const std::optional<std::string> reason = c.check(c.r, 64);
        // A null reason in the table means accepted. Otherwise the reason only has to contain the
        // listed piece.
        if (c.reason == nullptr) {
            EXPECT_EQ(reason, std::nullopt);
        } else {
            ASSERT_TRUE(reason.has_value());
            EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
        }
    }
}

// Point counts are not limited to 16 bits: a 201 x 201 area (40401 points)
// is measured, not refused.
TEST(SelectionChecks, LargeAreasAreAccepted) {
    EXPECT_EQ(CheckTowerAgain(RectangleFromCorners(20, 20, 220, 220), 256), std::nullopt);
    // 0 to 255 covers the whole 256 grid and passes. Moving one corner to 256 puts it past the
    // last index, so it is refused.
    EXPECT_EQ(CheckRoughnessArea(RectangleFromCorners(0, 0, 255, 255), 256), std::nullopt);
    EXPECT_NE(CheckRoughnessArea(RectangleFromCorners(0, 0, 256, 255), 256), std::nullopt);
}

}  // namespace
}  // namespace tower
