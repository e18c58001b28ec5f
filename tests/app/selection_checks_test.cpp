#include "app/selection_checks.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

// Point counts are not limited to 16 bits: a 201 x 201 area (40401 points)
// is measured, not refused.
TEST(SelectionChecks, LargeAreasAreAccepted) {
    EXPECT_EQ(CheckTowerAgain(RectangleFromCorners(20, 20, 220, 220), 256), std::nullopt);
    EXPECT_EQ(CheckRoughnessArea(RectangleFromCorners(0, 0, 255, 255), 256), std::nullopt);
    EXPECT_NE(CheckRoughnessArea(RectangleFromCorners(0, 0, 256, 255), 256), std::nullopt);
}

}  // namespace
}  // namespace tower
