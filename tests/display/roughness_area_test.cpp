/*
 * Checks that PlaceRoughnessArea moves only corners 0 and 3, so that the clicked point (100, 80)
 * becomes the named corner of a 20 x 15 area. A choice it does not match leaves the area as it
 * was.
 */
#include "display/selection.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

TEST(PlaceRoughnessArea, ClickedPointBecomesTheChosenCorner) {
    struct Case {
        const char* choice;
        CanvasPoint first, last;
    };
    // Top Right traces to x from 100 - 20 = 80 up to 100 and y from 80 to 80 + 15 = 95. The empty
    // and lower-case choices expect the starting corners (1, 2) and (7, 8), so the match is exact
    // and case-sensitive.
    const Case cases[] = {
        {"Top Right", {80, 80}, {100, 95}},
        {"Bottom Right", {80, 65}, {100, 80}},
        {"Top Left", {100, 80}, {120, 95}},
        {"Bottom Left", {100, 65}, {120, 80}},
        {"", {1, 2}, {7, 8}},
        {"top right", {1, 2}, {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        SelectionRectangle area = RectangleFromCorners(1, 2, 7, 8);
        PlaceRoughnessArea(c.choice, 100, 80, 20, 15, area);
        EXPECT_EQ(area.corner[0], c.first);
        EXPECT_EQ(area.corner[3], c.last);
        EXPECT_EQ(area.corner[1], RectangleFromCorners(1, 2, 7, 8).corner[1]);
        EXPECT_EQ(area.corner[2], RectangleFromCorners(1, 2, 7, 8).corner[2]);
    }
}

}  // namespace
}  // namespace tower
