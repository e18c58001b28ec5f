/*
 * Tests PlaceRoughnessArea, which moves a rectangle so that a clicked point becomes the corner the
 * user chose.
 */
#include "core/selection_rectangle.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

SelectionRectangle Rect(double x0, double y0, double x1, double y1) {
    SelectionRectangle r;
    r.corner[0] = {x0, y0};
    r.corner[1] = {x1, y0};
    r.corner[2] = {x0, y1};
    r.corner[3] = {x1, y1};
    return r;
}

TEST(PlaceRoughnessArea, ClickedPointBecomesTheChosenCorner) {
    struct Case {
        const char* choice;
        CanvasPoint first, last;
    };
    // Each case clicks at (100, 80) with a 20 by 15 area. A choice that does not match a name
    // exactly, such as an empty or lower-case one, leaves the area as it was.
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
        SelectionRectangle area = Rect(1, 2, 7, 8);
        PlaceRoughnessArea(c.choice, 100, 80, 20, 15, area);
        EXPECT_EQ(area.corner[0], c.first);
        EXPECT_EQ(area.corner[3], c.last);
        // Corners 1 and 2 are left untouched in every case.
        EXPECT_EQ(area.corner[1], Rect(1, 2, 7, 8).corner[1]);
        EXPECT_EQ(area.corner[2], Rect(1, 2, 7, 8).corner[2]);
    }
}

}  // namespace
}  // namespace tower
