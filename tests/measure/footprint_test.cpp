#include "measure/footprint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "measure_fixtures.h"

namespace tower {
namespace {

using testing::BoxTower;

CornerPair Pair(double xa, double ya, double xb, double yb) {
    return {xa, ya, xb, yb};
}

TEST(MeasureFootprint, EdgesAreTheOuterPointsAtHalfHeight) {
    // Tower 10 high on columns 110..140 and rows 90..160; threshold 5.
    BoxTower g(256, 4, 10, 110, 140, 90, 160);
    struct Case {
        const char* name;
        CornerPair pair;
        Footprint expected;  // in grid steps
    };
    const Case cases[] = {
        {"both edges found", Pair(100, 80, 150, 170), {141 - 109, 161 - 89}},
        // Centre 100: the left scan covers 50..100 and finds nothing (0), and
        // column 100 misses the tower, so no length either.
        {"left edge beyond the centre", Pair(50, 80, 150, 170), {141, 0}},
        {"dragged left and up: no scan runs", Pair(150, 170, 100, 80), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Footprint f = MeasureFootprint(g.flattened, g.basePlane, 10, c.pair, 2.5);
        EXPECT_EQ(f.width, 2.5 * c.expected.width);
        EXPECT_EQ(f.length, 2.5 * c.expected.length);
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
        EXPECT_EQ(
            MeasureFootprint(off.flattened, off.basePlane, 10, Pair(100, 100, end, end), 1).width,
            0);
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
    // Left: 108 is below but 109 is not above. Right: 143 below, 142 above.
    EXPECT_EQ(f.width, 143);
}

TEST(MeasureFootprint, ReadsStayOnTheGrid) {
    BoxTower g(64, 0, 10, 0, 62, 0, 63);  // column 63 is low
    // Zero-width rectangle on the last column: the left scan's neighbour
    // (column 64) is off the grid and counts as not above; the right scan
    // finds 63 against 62.
    Footprint f = MeasureFootprint(g.flattened, g.basePlane, 10, Pair(63, 10, 63, 20), 1);
    EXPECT_EQ(f.width, 63);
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
