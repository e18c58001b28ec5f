/*
 * Tests RmsRoughness, the sample standard deviation of the heights inside a rectangle whose
 * corners are rounded half to even to grid indices. It also checks the Errors raised for areas
 * holding fewer than two points or reaching past the grid.
 */
#include "measure/roughness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/error.h"
#include "measure_fixtures.h"

namespace tower {
namespace {

using ::testing::HasSubstr;
using test::Rect;

TEST(RmsRoughness, SampleDeviationAboutTheMean) {
    HeightMatrix f(16, 7.25);
    EXPECT_EQ(RmsRoughness(f, Rect(2, 3, 9, 12)), 0);
    f(4, 5) = 1;
    f(5, 5) = 2;
    f(4, 6) = 3;
    f(5, 6) = 4;
    // The heights 1 to 4 have mean 2.5 and squared deviations 2.25 + 0.25 + 0.25 + 2.25 = 5,
    // divided by n - 1 = 3.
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
    // Column 16 on a 16 x 16 grid is one past the last index, 15.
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

}  // namespace
}  // namespace tower
