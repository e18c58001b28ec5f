#include "measure/footprint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "measure_fixtures.h"

namespace tower {
namespace {

using test::BoxTower;

CornerPair Pair(double xa, double ya, double xb, double yb) {
    return {xa, ya, xb, yb};
}

TEST(MeasureFootprint, EdgesAreTheOuterPointsAtHalfHeight) {
    // Tower 10 high on columns 110..140 and rows 90..160; threshold 5.
    BoxTower g(256, 4, 10, 110, 140, 90, 160);
    struct Case {
        const char* name;
        CornerPair pair;
        Footprint expected;
    };
    const Case cases[] = {
        {"both edges found", Pair(100, 80, 150, 170), {2.5 * (141 - 109), 2.5 * (161 - 89)}},
        // Centre 100: the left scan covers 50..100 and finds nothing, so the
        // width is unknown (not the distance from column 0); column 100
        // misses the tower, so no length either.
        {"left edge beyond the centre", Pair(50, 80, 150, 170), {}},
        {"dragged left and up: no scan runs", Pair(150, 170, 100, 80), {}},
        // The centre column crosses the tower, the centre row only its top.
        {"top and bottom found, no side", Pair(120, 80, 150, 170), {{}, 2.5 * (161 - 89)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeasureFootprint(g.flattened, g.basePlane, 10, c.pair, 2.5), c.expected);
    }
}

TEST(MeasureFootprint, CentreIsRoundedHalfToEvenAsAnIndex) {
    // Only one row carries the tower, so the width is found only when the
    // scans run along that row.
    for (const auto& [end, row] : {std::pair{151, 126}, std::pair{149, 124}}) {
        SCOPED_TRACE(end);
        BoxTower g(256, 0, 10, 110, 140, row, row);
        const Footprint f =
            MeasureFootprint(g.flattened, g.basePlane, 10, Pair(100, 100, end, end), 1);
        EXPECT_EQ(f.width, 32);
        BoxTower off(256, 0, 10, 110, 140, row + 1, row + 1);
        EXPECT_FALSE(
            MeasureFootprint(off.flattened, off.basePlane, 10, Pair(100, 100, end, end), 1).width);
    }
}

TEST(MeasureFootprint, PointsExactlyAtTheThresholdStopNoScan) {
    BoxTower g(256, 0, 10, 110, 140, 0, 255);
    for (int y = 0; y < 256; ++y) {
        g.flattened(109, y) = 5;  // at T: not below
        g.flattened(141, y) = 5;
        g.flattened(142, y) = 10;
    }
    const Footprint f = MeasureFootprint(g.flattened, g.basePlane, 10, Pair(100, 100, 150, 150), 1);
    // Left: 108 is below but 109 is not above, so no left edge and no width
    // (the right scan finds 143 below, 142 above).
    EXPECT_FALSE(f.width);
    g.flattened(108, 125) = 0;
    g.flattened(109, 125) = 10;
    EXPECT_EQ(MeasureFootprint(g.flattened, g.basePlane, 10, Pair(100, 100, 150, 150), 1).width,
              143 - 108);
}

TEST(MeasureFootprint, ReadsStayOnTheGrid) {
    BoxTower g(64, 0, 10, 0, 62, 0, 63);  // column 63 is low
    // Zero-width rectangle on the last column: the left scan's neighbour
    // (column 64) is off the grid and counts as not above, so only the right
    // scan finds an edge (63 against 62) and the width is unknown.
    const Footprint f = MeasureFootprint(g.flattened, g.basePlane, 10, Pair(63, 10, 63, 20), 1);
    EXPECT_FALSE(f.width);
    try {
        MeasureFootprint(g.flattened, g.basePlane, 10, Pair(30, 10, 70, 20), 1);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "The tower rectangle (30, 10)-(70, 20) reaches outside the 64 x 64 grid");
    }
    EXPECT_THROW(MeasureFootprint(g.flattened, g.basePlane, 10, Pair(10, -5, 20, 20), 1), Error);
}

}  // namespace
}  // namespace tower
