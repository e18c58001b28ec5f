/*
 * Tests BuildPlaneMatrix, which fills a square grid of 32-bit heights from three plane
 * coefficients, taking p0 minus each slope times its coordinate and rounding half to even. A grid
 * that already has the requested size keeps its storage. A height past the 32-bit range raises an
 * Error naming the point where it happens.
 */
#include "levelling/plane_matrix.h"

#include <gtest/gtest.h>

#include "core/error.h"

namespace tower {
namespace {

TEST(BuildPlaneMatrix, RoundsThePlaneHalfToEvenWithReversedSlopes) {
    PlaneMatrix p;
    // Height 0.5 + x - 2y: every value ends in .5 and goes to the even side.
    BuildPlaneMatrix({0.5, -1, 2}, 3, p);
    ASSERT_EQ(p.size(), 3);
    // Traced, x = 1 and x = 2 at y = 0 give 1.5 and 2.5, and both become 2; rounding half up would
    // give 2 and 3.
    const int want[3][3] = {{0, -2, -4}, {2, 0, -2}, {2, 0, -2}};  // [x][y]
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) EXPECT_EQ(p(x, y), want[x][y]) << x << ", " << y;
}

TEST(BuildPlaneMatrix, ReusesTheGridAndRefusesHeightsPastThe32BitRange) {
    PlaneMatrix p(8, 7);
    const int32_t* storage = p.values().data();
    BuildPlaneMatrix({3, 0, 0}, 8, p);
    // The same data pointer shows that a grid of the right size is refilled in place and not
    // reallocated.
    EXPECT_EQ(p.values().data(), storage);
    EXPECT_EQ(p, PlaneMatrix(8, 3));

    try {
        // The height is 2147483647 + x, so x = 0 still fits and x = 1 is the first point past the
        // range.
        BuildPlaneMatrix({2147483647.0, -1, 0}, 4, p);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("x = 1, y = 0"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tower
