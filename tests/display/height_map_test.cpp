/*
 * Tests the height-map drawings against recording canvases, labels and an event pump that log
 * every call. PlotHeightMap samples a grid as coloured circles, ReplotHeightMap shows points not
 * above a plane in a fixed light blue, and PlotTowerMap draws single points inside a box. Each of
 * them also paints the colour scale with DrawContrastBar and writes the range into the two labels.
 * Heights are scaled onto the scale by 255 / (max - min) and passed to HeightToColour. The tests
 * fix sampling strides, draw order, clipping to the grid, and that every drawing runs window
 * events and stops when that throws RunStopped.
 */
#include "display/height_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "core/error.h"
#include "display/colour_map.h"
#include "support/recording_canvas.h"

namespace tower {
namespace {

using test::CanvasCall;
using test::RecordingCanvas;
using test::RecordingEvents;
using test::RecordingLabel;

// HeightToColour at the top of its scale, expected wherever a height reaches the maximum.
constexpr Rgb kTop{251, 254, 254};

// A 257-unit square map beside a 33 by 257 bar; the event pump records how many map calls came
// before each turn.
struct Window {
    RecordingCanvas map{257, 257};
    RecordingCanvas bar{33, 257};
    RecordingLabel maxLabel, minLabel;
    RecordingEvents events{&map};
    HeightMapView view{map, bar, maxLabel, minLabel, events};
};

// Colour of the circle drawn at grid point (x, y) of an n-point grid.
Rgb CircleColourAt(const RecordingCanvas& map, int n, int x, int y) {
    // Grid point x lands at x * width / (n - 1), so the first and last points sit on the two
    // edges; positions are compared exactly.
    const double sx = map.width() / (n - 1), sy = map.height() / (n - 1);
    for (const auto& c : map.of(CanvasCall::Circle))
        if (c.a == x * sx && c.b == y * sy) return c.colour;
    ADD_FAILURE() << "no circle at " << x << ", " << y;
    return {};
}

TEST(PlotHeightMap, DrawsEveryThirdPointAcrossTheWholeCanvas) {
    Window w;
    HeightMatrix m(256);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) m(x, y) = x + y;
    // Heights x + y run from 0 up to 510 at the far corner.
    PlotHeightMap(w.view, m, 256, 510, 0);

    // Events first, then a cleared map drawn with 2-pixel lines.
    ASSERT_GE(w.events.turns(), 1u);
    EXPECT_EQ(w.events.callsSeen[0], 0u);
    ASSERT_GE(w.map.calls.size(), 2u);
    EXPECT_EQ(w.map.calls[0].kind, CanvasCall::Clear);
    EXPECT_EQ(w.map.calls[1].kind, CanvasCall::LineWidth);
    EXPECT_EQ(w.map.calls[1].a, 2);

    // Every third index from 0 to 255 is drawn: 255 / 3 + 1 = 86 per side.
    const auto circles = w.map.of(CanvasCall::Circle);
    ASSERT_EQ(circles.size(), 7396u);  // 86 x 86
    std::set<double> xs, ys;
    // After the clear and the line width, each circle follows its own fill, so circle i's fill is
    // call 2 + 2i.
    for (std::size_t i = 0; i < circles.size(); ++i) {
        EXPECT_EQ(circles[i].c, 1);
        xs.insert(circles[i].a);
        ys.insert(circles[i].b);
        // The fill set just before each circle is its outline colour.
        const auto& fill = w.map.calls[2 + 2 * i];
        ASSERT_EQ(fill.kind, CanvasCall::Fill);
        EXPECT_EQ(fill.colour, circles[i].colour);
    }
    EXPECT_EQ(xs.size(), 86u);
    EXPECT_DOUBLE_EQ(*xs.rbegin(), 257);  // column 255 on the right edge
    EXPECT_DOUBLE_EQ(*ys.rbegin(), 257);
    // x outer: the first 86 circles are column 0.
    EXPECT_EQ(circles[85].a, 0);
    EXPECT_GT(circles[86].a, 0);
    EXPECT_EQ(CircleColourAt(w.map, 256, 255, 255), kTop);
    EXPECT_EQ(CircleColourAt(w.map, 256, 0, 0), kBlack);
    // (63, 195) holds 258, which 255 / 510 scales to 129.
    EXPECT_EQ(CircleColourAt(w.map, 256, 63, 195), HeightToColour(258 * (255.0 / 510)));
}

// The map of an N = 1024 grid on a canvas of N + 1 units drawn into about
// 513 pixels: every drawing takes two grid steps for each of its own and
// draws its samples, dots and lines twice as wide in units, so it lands on
// the pixels as it would at one grid step a pixel.
TEST(PlotHeightMap, ALargeGridIsDrawnAtTheCanvasResolution) {
    constexpr int n = 1024;
    HeightMatrix m(n);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) m(x, y) = x + y;
    const PlaneMatrix plane(n, -1);
    // Input samples every sixth step (0 to 1020, 171 per side), the re-graph every fourth (256 per
    // side), and the tower box 100..139 every second (20 per side); each is double the stride used
    // at one grid step a pixel.
    const struct {
        const char* drawing;
        std::function<void(const HeightMapView&)> draw;
        CanvasCall::Kind sample;
        std::size_t samples;  // per side
        int every;            // grid steps between samples
    } rows[] = {
        {"input", [&](const HeightMapView& v) { PlotHeightMap(v, m, n, 2046, 0); },
         CanvasCall::Circle, 171, 6},
        {"re-graph", [&](const HeightMapView& v) { ReplotHeightMap(v, m, plane, n, 2046, 0); },
         CanvasCall::Circle, 256, 4},
        {"tower",
         [&](const HeightMapView& v) {
             PlotTowerMap(v, m, {100, 200, 139, 239}, n, 2046, 0);
         },
         CanvasCall::Point, 20, 2},
    };
    for (const auto& row : rows) {
        Window w;
        w.map = RecordingCanvas(n + 1, n + 1);
        // 513 pixels over 1025 units is about half a pixel a unit.
        w.map.pixelsPerUnit = 513.0 / (n + 1);
        row.draw(w.view);
        // Twice the 2-unit line width used on a small canvas.
        EXPECT_EQ(w.map.of(CanvasCall::LineWidth).front().a, 4) << row.drawing;
        const auto samples = w.map.of(row.sample);
        ASSERT_EQ(samples.size(), row.samples * row.samples) << row.drawing;
        // Canvas units per grid step: 1025 / 1023.
        const double sx = (n + 1.0) / (n - 1);
        std::set<double> xs;
        for (const auto& s : samples) {
            xs.insert(s.a);
            if (row.sample == CanvasCall::Circle) {
                EXPECT_EQ(s.c, 2) << row.drawing;
            }
        }
        EXPECT_EQ(xs.size(), row.samples) << row.drawing;
        EXPECT_NEAR(*std::next(xs.begin()) - *xs.begin(), row.every * sx, 1e-9) << row.drawing;
    }
}

TEST(PlotHeightMap, HeightsAtOrBelowZeroAndAtTheMinimumAreBlack) {
    Window w;
    HeightMatrix m(4);
    m(0, 0) = 0;    // zero with a negative minimum
    m(0, 3) = -5;   // the minimum itself
    m(3, 0) = 10;   // the maximum
    m(3, 3) = 2.5;  // halfway
    // The range -5..10 is 15 wide, so 2.5 lies 7.5 above the minimum and scales to 127.5.
    PlotHeightMap(w.view, m, 4, 10, -5);
    // Zero draws black even though it lies 5 above the minimum.
    EXPECT_EQ(CircleColourAt(w.map, 4, 0, 0), kBlack);
    EXPECT_EQ(CircleColourAt(w.map, 4, 0, 3), kBlack);
    EXPECT_EQ(CircleColourAt(w.map, 4, 3, 0), kTop);
    EXPECT_EQ(CircleColourAt(w.map, 4, 3, 3), HeightToColour(7.5 * (255.0 / 15)));
}

TEST(PlotHeightMap, WeightMaskShowsOnesNearWhiteAndZerosBlack) {
    Window w;
    WeightMatrix mask(4);
    mask(3, 0) = 1;
    // A WeightMatrix goes through the same call; with range 0..1 a one takes the top colour.
    PlotHeightMap(w.view, mask, 4, 1, 0);
    EXPECT_EQ(CircleColourAt(w.map, 4, 3, 0), kTop);
    EXPECT_EQ(CircleColourAt(w.map, 4, 0, 0), kBlack);
    EXPECT_EQ(w.maxLabel.text, "1");
    EXPECT_EQ(w.minLabel.text, "0");
}

TEST(PlotHeightMap, FlatRangeDrawsBlackAndPaintsTheScaleOnce) {
    Window w;
    HeightMatrix flat(7, 3.0);
    // With max equal to min there is no span to scale by. Every circle is black, yet the bar still
    // paints all its rows, from black at the bottom to the top colour.
    PlotHeightMap(w.view, flat, 7, 3, 3);
    for (const auto& c : w.map.of(CanvasCall::Circle)) EXPECT_EQ(c.colour, kBlack);
    const auto rows = w.bar.of(CanvasCall::Line);
    ASSERT_EQ(rows.size(), 258u);
    EXPECT_EQ(rows.front().colour, kBlack);
    EXPECT_EQ(rows.front().b, 257);
    EXPECT_EQ(rows.back().colour, kTop);
    EXPECT_EQ(rows.back().b, 0);
    EXPECT_EQ(w.maxLabel.text, "3");
}

TEST(PlotHeightMap, PointsOutsideTheGridAreSkipped) {
    Window w;
    HeightMatrix m(4, 1);
    PlotHeightMap(w.view, m, 10, 1, 0);                  // a side larger than the grid
    EXPECT_EQ(w.map.of(CanvasCall::Circle).size(), 4u);  // 0 and 3 in each direction
}

TEST(PlotHeightMap, ADataRangeColoursBelowZeroAndGivesItsEndsToHeightsBeyond) {
    Window w;
    HeightMatrix m(4, -150);
    m(0, 0) = -32767;  // a clipped point: black
    m(0, 3) = -100;    // the foot of the range
    m(3, 0) = 10;      // above the range: its top colour
    m(3, 3) = -200;    // below zero, inside the range
    // The span is 200: -100 lies 150 above -250 and -200 lies 50 above it, both scaled by 255 /
    // 200. The height 10, beyond the top, takes the top colour, while the clipped point is black,
    // not the bottom colour.
    PlotHeightMap(w.view, m, 4, DrawnRange{-50, -250, false});
    EXPECT_EQ(CircleColourAt(w.map, 4, 0, 0), kBlack);
    EXPECT_EQ(CircleColourAt(w.map, 4, 3, 0), kTop);
    EXPECT_EQ(CircleColourAt(w.map, 4, 0, 3), HeightToColour(150 * (255.0 / 200)));
    EXPECT_EQ(CircleColourAt(w.map, 4, 3, 3), HeightToColour(50 * (255.0 / 200)));
    EXPECT_EQ(w.maxLabel.text, "-50");
    EXPECT_EQ(w.minLabel.text, "-250");

    Window re;
    PlaneMatrix plane(4, -300);
    // The plane at -300 lies below every height but the clipped one, so (2, 2), at -150, is
    // coloured as 100 above -250.
    ReplotHeightMap(re.view, m, plane, 4, DrawnRange{-50, -250, false});
    EXPECT_EQ(CircleColourAt(re.map, 4, 0, 0), kBelowPlaneColour);  // below the plane
    EXPECT_EQ(CircleColourAt(re.map, 4, 2, 2), HeightToColour(100 * (255.0 / 200)));
}

TEST(ReplotHeightMap, EverySecondPointLightBlueWhereNotAboveThePlane) {
    Window w;
    HeightMatrix f(256);
    PlaneMatrix p(256, 10);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) f(x, y) = (x + y) % 3 == 0 ? 10 : (x + y) % 3 == 1 ? 11 : 9;
    f(255, 255) = 99;  // never sampled
    ReplotHeightMap(w.view, f, p, 256, 20, 0);

    const auto circles = w.map.of(CanvasCall::Circle);
    ASSERT_EQ(circles.size(), 16384u);  // 128 x 128
    // Canvas units per grid step, 257 / 255.
    const double s = 257.0 / 255;
    for (const auto& c : circles) {
        EXPECT_LT(c.a, 255 * s);  // column 255 is never drawn
        EXPECT_LT(c.b, 255 * s);
    }
    for (int x = 0; x < 256; x += 2) {
        for (int y = 0; y < 256; y += 2) {
            const Rgb want =
                f(x, y) > p(x, y) ? HeightToColour(11 * (255.0 / 20)) : kBelowPlaneColour;
            // Circles run x outer, so sample (x, y) is number (x / 2) * 128 + y / 2.
            EXPECT_EQ(circles[(x / 2) * 128 + y / 2].colour, want) << x << ", " << y;
        }
    }
    EXPECT_EQ(kBelowPlaneColour, (Rgb{149, 199, 217}));
}

TEST(PlotTowerMap, ColoursFromHalfTheMaximumAndLabelsTheRange) {
    Window w;
    HeightMatrix f(4);
    f(1, 1) = 57.5;
    f(1, 2) = 57.4;
    f(2, 1) = 115;
    f(2, 2) = 86.25;
    // Range 57.5..115: 57.5 and 57.4 draw black, 115 takes the top colour, and 86.25 lies 28.75
    // above the minimum.
    PlotTowerMap(w.view, f, CornerPair{1, 1, 2, 2}, 4, 115, 57.5);
    const auto points = w.map.of(CanvasCall::Point);
    ASSERT_EQ(points.size(), 4u);
    const double s = 257.0 / 3;
    const struct {
        double x, y;
        Rgb colour;
    } want[] = {{s, s, kBlack},
                {s, 2 * s, kBlack},
                {2 * s, s, kTop},
                {2 * s, 2 * s, HeightToColour(28.75 * (255 / 57.5))}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].a, want[i].x);
        EXPECT_EQ(points[i].b, want[i].y);
        EXPECT_EQ(points[i].colour, want[i].colour) << i;
    }
    EXPECT_EQ(w.maxLabel.text, "115");
    EXPECT_EQ(w.minLabel.text, "57.5");
}

TEST(PlotTowerMap, DrawsOnlyTheRectanglePartInsideTheGrid) {
    const struct {
        CornerPair box;
        std::size_t points;
    } cases[] = {
        {{5, 5, 2, 8}, 0},          // dragged to the left
        {{2, 8, 5, 5}, 0},          // dragged upwards
        {{5, 5, 20, 6}, 10},        // past index 9: x 5..9, y 5..6
        {{-30, -1, 1, 0}, 2},       // before index 0: x 0..1, y 0
        {{1e12, 0, 2e12, 9}, 0},    // far outside, and no long loop
        {{-1e300, 0, 5, 0}, 6},     // x 0..5: no endless loop where a step of 1 is lost
        {{2.5, 3.5, 3.4, 4.4}, 1},  // fractional corners round half to even: (2, 4)
    };
    for (const auto& c : cases) {
        Window w;
        // A side-10 grid of ones with range 0.5..1, so only the box changes between cases.
        PlotTowerMap(w.view, HeightMatrix(10, 1), c.box, 10, 1, 0.5);
        EXPECT_EQ(w.map.of(CanvasCall::Point).size(), c.points)
            << c.box.xa << ", " << c.box.ya << " to " << c.box.xb << ", " << c.box.yb;
        EXPECT_EQ(w.map.calls[0].kind, CanvasCall::Clear);
        // The colour scale and its labels are drawn in every case.
        EXPECT_EQ(w.bar.of(CanvasCall::Line).size(), 258u);
        EXPECT_EQ(w.maxLabel.text, "1");
        EXPECT_EQ(w.minLabel.text, "0.5");
    }
    Window w;
    PlotTowerMap(w.view, HeightMatrix(10, 1), {2.5, 3.5, 3.4, 4.4}, 10, 1, 0.5);
    const double s = 257.0 / 9;
    // The point drawn is grid point (2, 4), placed at 2 and 4 times 257 / 9.
    EXPECT_EQ(w.map.of(CanvasCall::Point).at(0).a, 2 * s);
    EXPECT_EQ(w.map.of(CanvasCall::Point).at(0).b, 4 * s);
}

TEST(DrawContrastBar, PaintsOneRowPerPixelAndWritesTheRange) {
    const struct {
        double max, min;
        const char *maxText, *minText;
    } cases[] = {
        {12, 0, "12", "0"},
        {115, 57.5, "115", "57.5"},
        // Four significant digits of the range, so the ends read whole.
        {1234.56789, -3, "1235", "-3"},
        {138.689513, 0, "138.7", "0"},
        {-203.54321, -812.345, "-203.5", "-812.3"},
        {0.0123456, 0.0001, "0.01235", "0.0001"},
    };
    for (const auto& c : cases) {
        Window w;
        DrawContrastBar(w.view, c.max, c.min);
        EXPECT_EQ(w.maxLabel.text, c.maxText);
        EXPECT_EQ(w.minLabel.text, c.minText);
        EXPECT_TRUE(w.bar.of(CanvasCall::Clear).empty());
        ASSERT_EQ(w.bar.calls.front().kind, CanvasCall::LineWidth);
        EXPECT_EQ(w.bar.calls.front().a, 1);
        const auto rows = w.bar.of(CanvasCall::Line);
        ASSERT_GE(rows.size(), 257u);
        ASSERT_LE(rows.size(), 258u);
        EXPECT_EQ(w.events.turns(), rows.size());  // events once per row
        EXPECT_EQ(rows.front().colour, kBlack);
        EXPECT_EQ(rows.front().b, 257);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].a, 0);
            EXPECT_EQ(rows[i].c, 33);
            EXPECT_EQ(rows[i].b, rows[i].d);
            // Rows are painted bottom up, one per unit from 257, each across the full 33-unit
            // width.
            EXPECT_NEAR(rows[i].b, 257.0 - i, 1e-9);
        }
        EXPECT_NEAR(rows[128].b, 129, 1e-9);
        // Row 128 takes the colour at 128 * 255 / 257 on the scale.
        EXPECT_EQ(rows[128].colour, HeightToColour(128 * (255.0 / 257)));
    }
}

TEST(DrawContrastBar, RangesWithoutAUsableStepStillEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double max, min;
    } cases[] = {{5, 5}, {nan, 0}, {inf, 0}, {0, -inf}, {1e300, -1e300}, {1e20 + 65536, 1e20},
                 {0, 5}};
    for (const auto& c : cases) {
        Window w;
        DrawContrastBar(w.view, c.max, c.min);
        const auto rows = w.bar.of(CanvasCall::Line);
        EXPECT_GE(rows.size(), 1u) << c.max << " " << c.min;
        EXPECT_LE(rows.size(), 258u) << c.max << " " << c.min;
        for (const auto& r : rows) EXPECT_TRUE(std::isfinite(r.b)) << c.max << " " << c.min;
    }
}

TEST(HeightMapDrawings, LetTheWindowHandleEventsAndStopWhenItCloses) {
    Window w;
    HeightMatrix m(4, 1);
    ReplotHeightMap(w.view, m, PlaneMatrix(4), 4, 1, 0);
    EXPECT_EQ(w.events.callsSeen.at(0), 0u);  // before the map is cleared
    // One turn comes before the map and one for each bar row.
    EXPECT_EQ(w.events.turns(), 1 + w.bar.of(CanvasCall::Line).size());

    Window closed;
    // A throw on the first turn stops the drawing before any map call.
    closed.events.onTurn = [] { throw RunStopped{}; };
    EXPECT_THROW(PlotHeightMap(closed.view, m, 4, 1, 0), RunStopped);
    EXPECT_TRUE(closed.map.calls.empty());

    // Closed while the colour scale is painted.
    Window late;
    late.events.onTurn = [&late] {
        // The first turn comes before the map, so the tenth comes while the bar is painted, after
        // eight of its rows.
        if (late.events.turns() == 10) throw RunStopped{};
    };
    EXPECT_THROW(PlotTowerMap(late.view, m, {0, 0, 3, 3}, 4, 1, 0), RunStopped);
    EXPECT_EQ(late.bar.of(CanvasCall::Line).size(), 8u);
}

}  // namespace
}  // namespace tower
