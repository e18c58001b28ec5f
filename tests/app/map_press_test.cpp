#include "app/map_press.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

// A press lands from -0.5 (the map's near edge) to its far edge, and up to
// half a shown pixel beyond it when the map is shown smaller than its units
// (257 units on 220 pixels: 256.5 + 0.5 * 257 / 220 = 257.084...).
TEST(MapPress, LandsOverTheMapAsTheWindowShowsIt) {
    const struct {
        double x, y, side;
        bool lands;
    } cases[] = {
        {-0.5, -0.5, 257, true},   {0, 257, 257, true},      {257.08, 100, 257, true},
        {100, 257.09, 257, false}, {-0.51, 100, 257, false}, {100, -5, 257, false},
        {65, 65, 65, true},        {65.01, 0, 65, false},    {8211, 0, 8193, true},
        {0, 8212, 8193, false},    {100, 1000, 257, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PressOnMap(c.x, c.y, {c.side, c.side}), c.lands)
            << c.x << ", " << c.y << " on " << c.side;
    }
}

}  // namespace
}  // namespace tower
