#include "display/colour_map.h"

#include <gtest/gtest.h>

#include <limits>

namespace tower {
namespace {

TEST(HeightToColour, FollowsTheScaleFromBlackToNearWhite) {
    const struct {
        double c;
        Rgb colour;
    } rows[] = {
        {0, {0, 0, 0}},         {1, {1, 2, 2}},         {32, {46, 38, 37}},
        {64, {91, 64, 45}},     {96, {134, 96, 45}},    {128, {173, 137, 53}},
        {160, {206, 179, 80}},  {192, {231, 213, 130}}, {224, {247, 235, 195}},
        {255, {251, 254, 254}},
    };
    for (const auto& row : rows) {
        const Rgb got = HeightToColour(row.c);
        EXPECT_EQ(got, row.colour) << "c = " << row.c << " gave " << int(got.r) << ", "
                                   << int(got.g) << ", " << int(got.b);
    }
}

TEST(HeightToColour, ComponentsOutsideTheScaleAreClamped) {
    // Above the maximum: green and blue come to about 259 and 261.
    EXPECT_EQ(HeightToColour(260), (Rgb{250, 255, 255}));
    // A little below the minimum every polynomial is negative.
    EXPECT_EQ(HeightToColour(-1), (Rgb{0, 0, 0}));
    EXPECT_EQ(HeightToColour(std::numeric_limits<double>::quiet_NaN()), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace tower
