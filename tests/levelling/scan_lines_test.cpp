#include "levelling/scan_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tower {
namespace {

HeightMatrix GridOf(int n, const std::function<double(int x, int y)>& height) {
    HeightMatrix g(n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) g(x, y) = height(x, y);
    }
    return g;
}

TEST(MeasureScanLineSteps, TellsOffsetsBetweenLinesFromSlopesAlongThem) {
    struct Case {
        const char* name;
        HeightMatrix grid;
        ScanLineSteps expected;
    };
    const Case cases[] = {
        {"offset per line", GridOf(4, [](int x, int y) { return x + 10.0 * y; }), {1, 10}},
        {"steep along the lines", GridOf(4, [](int x, int y) { return 10.0 * x + y; }), {10, 1}},
        // A spike moves few steps: the medians ignore it.
        {"flat with a spike",
         GridOf(5, [](int x, int y) { return x == 2 && y == 2 ? 1E4 : 0; }),
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanLineSteps steps = MeasureScanLineSteps(c.grid);
        EXPECT_EQ(steps.alongLines, c.expected.alongLines);
        EXPECT_EQ(steps.betweenLines, c.expected.betweenLines);
        EXPECT_EQ(steps.offsets(), c.expected.offsets());
    }
}

TEST(AlignScanLines, MovesEveryLineMedianToTheGridMedian) {
    // Lines x + 0, x + 10, x + 20, x + 30: the grid's median is (13 + 20) / 2,
    // each line's (1 + 2) / 2 plus its offset.
    HeightMatrix g = GridOf(4, [](int x, int y) { return x + 10.0 * y; });
    std::vector<double> scratch;
    AlignScanLines(g, scratch);
    EXPECT_EQ(g, GridOf(4, [](int x, int) { return x + 15.0; }));

    // An odd side, with a clipped point that the medians pass over: line
    // medians 0, -1, -3 against the grid's -2.
    HeightMatrix odd =
        GridOf(3, [](int x, int y) { return x == 1 && y == 0 ? -32767 : x - 2.0 * y; });
    AlignScanLines(odd, scratch);
    const double shift[] = {-2, -1, 1};
    EXPECT_EQ(odd, GridOf(3, [&](int x, int y) {
                  return (x == 1 && y == 0 ? -32767 : x - 2.0 * y) + shift[y];
              }));
}

}  // namespace
}  // namespace tower
