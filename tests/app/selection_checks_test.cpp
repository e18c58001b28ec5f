#include "app/selection_checks.h"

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

// Point counts are not limited to 16 bits: a 201 x 201 area (40401 points)
// is measured, not refused.
TEST(SelectionChecks, LargeAreasAreAccepted) {
    EXPECT_EQ(CheckTowerAgain(Rect(20, 20, 220, 220), 256), std::nullopt);
    EXPECT_EQ(CheckRoughnessArea(Rect(0, 0, 255, 255), 256), std::nullopt);
    EXPECT_NE(CheckRoughnessArea(Rect(0, 0, 256, 255), 256), std::nullopt);
}

}  // namespace
}  // namespace tower
