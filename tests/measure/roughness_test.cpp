#include "measure/roughness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/error.h"
#include "measure_fixtures.h"

namespace tower {
namespace {

using ::testing::HasSubstr;
using testing::Rect;

TEST(RmsRoughness, SampleDeviationAboutTheMean) {
    HeightMatrix f(16, 7.25);
    EXPECT_EQ(RmsRoughness(f, Rect(2, 3, 9, 12)), 0);
    f(4, 5) = 1;
    f(5, 5) = 2;
    f(4, 6) = 3;
    f(5, 6) = 4;
    EXPECT_DOUBLE_EQ(RmsRoughness(f, Rect(4, 5, 5, 6)), std::sqrt(5.0 / 3));
    // Fractional corners are rounded half to even: 3.5 -> 4, 6.5 -> 6.
    EXPECT_DOUBLE_EQ(RmsRoughness(f, Rect(3.5, 4.6, 5.4, 6.5)), std::sqrt(5.0 / 3));
}

TEST(RmsRoughness, AreasWithoutTwoPointsOrOffTheGridAreErrors) {
    const HeightMatrix f(16, 1.0);
    struct Case {
        SelectionRectangle rect;
        const char* message;
    };
    const Case cases[] = {
        {Rect(5, 5, 5, 5), "The roughness area (5, 5)-(5, 5) holds one grid point"},
        {Rect(6, 5, 5, 9), "holds no grid point"},
        {Rect(5, 9, 9, 5), "holds no grid point"},
        {Rect(10, 10, 16, 12),
         "The roughness area (10, 10)-(16, 12) reaches outside the 16 x 16 grid"},
    };
    for (const Case& c : cases) {
        try {
            RmsRoughness(f, c.rect);
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

TEST(PlaceRoughnessArea, ClickedPointBecomesTheChosenCorner) {
    struct Case {
        const char* choice;
        CanvasPoint first, last;
    };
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
        EXPECT_EQ(area.corner[1], Rect(1, 2, 7, 8).corner[1]);
        EXPECT_EQ(area.corner[2], Rect(1, 2, 7, 8).corner[2]);
    }
}

}  // namespace
}  // namespace tower
