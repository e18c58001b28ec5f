/*
 * Tests the weight grids built from two pairs of line rows and from two selection rectangles.
 * WeightedRows reads back the weighted rows of one column, and Range and Union build the expected
 * sets. Every case also checks that each weight is exactly 0 or 1.
 */
#include "levelling/weight_masks.h"

#include <gtest/gtest.h>

#include <set>

namespace tower {
namespace {

// The weighted rows of column x.
std::set<int> WeightedRows(const WeightMatrix& w, int x) {
    std::set<int> rows;
    for (int y = 0; y < w.size(); ++y) {
        // Any weight other than 0 or 1 fails here, so a row cannot pass with a stray value.
        EXPECT_TRUE(w(x, y) == 0 || w(x, y) == 1);
        if (w(x, y) != 0) rows.insert(y);
    }
    return rows;
}

std::set<int> Range(int first, int last) {
    std::set<int> s;
    for (int i = first; i <= last; ++i) s.insert(i);
    return s;
}

std::set<int> Union(std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

SelectionRectangle Rect(double x1, double y1, double x2, double y2) {
    SelectionRectangle r;
    r.corner[0] = {x1, y1};
    r.corner[1] = {999, 999};  // never read
    r.corner[2] = {-999, -999};
    r.corner[3] = {x2, y2};
    return r;
}

TEST(LineWeight, BandsAreStrictAndTheSameInEveryColumn) {
    struct Case {
        const char* name;
        LineRows rows;
        std::set<int> expected;
    };
    // Bands are strict: lines at 10 and 20 weight only rows 11 to 19. A pair whose second line
    // lies above the first weights nothing.
    const Case cases[] = {
        {"two bands", {10, 20, 200, 230}, Union(Range(11, 19), Range(201, 229))},
        {"second line above the first", {20, 10, 200, 230}, Range(201, 229)},
        {"overlapping bands", {10, 30, 20, 40}, Range(11, 39)},
        {"fractional lines", {10.5, 12.5, 100, 100}, Range(11, 12)},
        {"no band", {20, 10, 230, 200}, {}},
    };
    WeightMatrix w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildLineWeight(c.rows, 256, w);
        ASSERT_EQ(w.size(), 256);
        for (int x : {0, 1, 128, 255}) EXPECT_EQ(WeightedRows(w, x), c.expected);
    }
    BuildLineWeight({10, 20, 200, 230}, 256, w);
    // Two bands give 9 rows (11 to 19) and 29 rows (201 to 229), 38 in all.
    EXPECT_EQ(WeightedRows(w, 77).size(), 38u);
}

TEST(LineWeight, CanvasPositionIsScaledToGridRows) {
    EXPECT_DOUBLE_EQ(LineRowFromCanvas(200, 256, 256), 200);
    // The canvas row 100 lands between grid rows 101 and 102, so the strict band opening there
    // starts at row 102.
    const double l = LineRowFromCanvas(100, 256, 253);
    EXPECT_NEAR(l, 101.19, 0.01);
    WeightMatrix w;
    BuildLineWeight({l, 110, 300, 300}, 256, w);
    EXPECT_EQ(*WeightedRows(w, 0).begin(), 102);
}

TEST(LineWeight, ReusedBufferIsFullyOverwritten) {
    WeightMatrix w(64, 1);
    // The grid starts with every weight at 1, and only row 11 may stay weighted.
    BuildLineWeight({10, 12, 70, 70}, 64, w);
    EXPECT_EQ(WeightedRows(w, 5), std::set<int>{11});
}

TEST(LowAreaWeight, FirstRectangleHoldingTheColumnDecidesIt) {
    WeightMatrix w(256, 1);  // stale values must not survive
    // The interiors are columns 11 to 49 and 31 to 89. The shared columns 31 to 49 take the first
    // rectangle's rows, 11 to 39.
    BuildLowAreaWeight(Rect(10, 10, 50, 40), Rect(30, 100, 90, 140), 256, w);
    for (int x = 0; x < 256; ++x) {
        SCOPED_TRACE(x);
        std::set<int> expected;
        if (x >= 11 && x <= 49) {
            expected = Range(11, 39);
        } else if (x >= 50 && x <= 89) {
            expected = Range(101, 139);
        }
        EXPECT_EQ(WeightedRows(w, x), expected);
    }
}

TEST(LowAreaWeight, ReversedRectanglesWeightNothing) {
    WeightMatrix w;
    // A rectangle whose fourth corner lies left of or above its first weights no point at all.
    BuildLowAreaWeight(Rect(50, 10, 10, 40), Rect(10, 40, 50, 10), 64, w);
    for (int x = 0; x < 64; ++x) EXPECT_TRUE(WeightedRows(w, x).empty()) << x;
}

}  // namespace
}  // namespace tower
