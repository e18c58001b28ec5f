/*
 * Tests BuildProfiles, which cuts four sections through a height grid and stores the data and the
 * fitted model for each. Two sections run along columns 64 and 192, and two along rows placed at
 * half of |L1 + L2| from each LineRows pair. PlotGraph draws one section in black with its model
 * in red. ShowParaboloidProfiles and ShowFlattenedProfiles mark the sections on the map and draw
 * the ticked graphs, and the flattened stage also shows green overlays and the paraboloid's
 * vertex. Grids built from known coefficients let each value be checked exactly.
 */
#include "display/profiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/recording_canvas.h"

namespace tower {
namespace {

using test::CanvasCall;
using test::RecordingCanvas;

constexpr Rgb kGreen{0, 255, 0};

// BowlGrid fills a grid from Bowl, so the paraboloid model matches its data exactly.
const ParaboloidCoefficients kBowl{.a = 0.001, .b = 0.002, .c = 7, .x0 = 100, .y0 = 50};

double Bowl(double x, double y) {
    return kBowl.c + kBowl.a * (x - kBowl.x0) * (x - kBowl.x0) +
           kBowl.b * (y - kBowl.y0) * (y - kBowl.y0);
}

// A grid that follows the bowl exactly.
HeightMatrix BowlGrid(int n) {
    HeightMatrix g(n);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) g(x, y) = Bowl(x, y);
    return g;
}

// A grid whose value tells where it was read: 1000 x + y.
HeightMatrix WhereGrid(int n) {
    HeightMatrix g(n);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) g(x, y) = 1000.0 * x + y;
    return g;
}

// Rows 40.5 and 81 place the first row section at 60.75, read from data row 61; rows 150 and 160
// place the second at 155.
const LineRows kRows{40.5, 81, 150, 160};

TEST(BuildProfiles, ParaboloidModelIncludesItsConstantAndMatchesDataOnColumns) {
    const Profiles p = BuildProfiles(BowlGrid(256), kBowl, 256, kRows);
    ASSERT_TRUE(p[0].present() && p[1].present() && p[2].present() && p[3].present());
    for (int i = 0; i < 256; ++i) {
        EXPECT_DOUBLE_EQ(p[0].data[i], Bowl(64, i));
        EXPECT_DOUBLE_EQ(p[0].model[i], p[0].data[i]);
        EXPECT_DOUBLE_EQ(p[1].model[i], Bowl(192, i));
        // Data from row 61, model at y = 60.75.
        EXPECT_DOUBLE_EQ(p[2].data[i], Bowl(i, 61));
        EXPECT_DOUBLE_EQ(p[2].model[i], Bowl(i, 60.75));
        EXPECT_DOUBLE_EQ(p[3].data[i], Bowl(i, 155));
    }
    // The section keeps the unrounded position, while its data comes from the rounded row.
    EXPECT_EQ(p[2].position, 60.75);
    EXPECT_FALSE(p[2].vertical);
}

TEST(BuildProfiles, PlaneModelIsTheUnroundedPlane) {
    const PlaneCoefficients plane{10.25, 0.5, -0.125};
    const Profiles p = BuildProfiles(WhereGrid(256), plane, 256, kRows);
    for (int i = 0; i < 256; i += 51) {
        EXPECT_EQ(p[0].data[i], 64000.0 + i);
        EXPECT_EQ(p[1].data[i], 192000.0 + i);
        // The plane's second and third coefficients are subtracted per unit of x and y: 10.25 -
        // 0.5 * 64 + 0.125 * i on column 64.
        EXPECT_EQ(p[0].model[i], 10.25 - 0.5 * 64 + 0.125 * i);
        EXPECT_EQ(p[3].model[i], 10.25 - 0.5 * i + 0.125 * 155);
    }
}

TEST(BuildProfiles, RowsRoundHalfToEvenAndSkipWhatLiesOutsideTheGrid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Means of 60.5 and 61.5 round to even, giving 60 and 62. Taking |L1 + L2| makes -60 and -61
    // act as 60 and 61. A second mean of 255.5 rounds to 256, past a side-256 grid, and a NaN row
    // drops its section.
    const struct {
        int n;
        LineRows rows;
        bool present[4];
        int dataRow1;
    } cases[] = {
        {256, {40.5, 81, 1, 1}, {true, true, true, true}, 61},  // m1 = 60.75
        {256, {60, 61, 1, 1}, {true, true, true, true}, 60},    // m1 = 60.5
        {256, {61, 62, 1, 1}, {true, true, true, true}, 62},    // m1 = 61.5
        {256, {-60, -61, 1, 1}, {true, true, true, true}, 60},  // |L1 + L2|
        {256, {1, 1, 255, 256}, {true, true, true, false}, 1},  // m2 = 255.5 -> 256
        {256, {1, 1, nan, 0}, {true, true, true, false}, 1},
        {100, {1, 1, 1, 1}, {true, false, true, true}, 1},  // no column 192
        {64, {1, 1, 1, 1}, {false, false, true, true}, 1},  // no column 64
    };
    for (const auto& c : cases) {
        const Profiles p = BuildProfiles(WhereGrid(c.n), PlaneCoefficients{}, c.n, c.rows);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p[k].present(), c.present[k]) << "n " << c.n << " profile " << k;
            if (p[k].present()) {
                EXPECT_EQ(p[k].data.size(), static_cast<std::size_t>(c.n));
            }
        }
        // Column 5 of the first row section holds 5000 + its row, which shows the row chosen.
        EXPECT_EQ(p[2].data[5], 5000.0 + c.dataRow1) << c.rows[0] << " + " << c.rows[1];
    }
}

TEST(PlotGraph, DrawsDataBlackAndModelRedFromZeroUp) {
    RecordingCanvas graph(320, 120);
    Profile q;
    q.data = {0, 60, 120, 150};  // 150 lies beyond the top edge
    q.model = {120, 60, 0, 0};
    // The span 130 - 10 = 120 over 120 rows gives one row per unit: 60 lands at 60 and 150 at -30,
    // above the canvas.
    PlotGraph(graph, q, 4, 130, 10);  // range 120: heights drawn from zero, not from min
    ASSERT_EQ(graph.calls.size(), 8u);
    EXPECT_EQ(graph.calls[0].kind, CanvasCall::Clear);
    EXPECT_EQ(graph.calls[1].kind, CanvasCall::LineWidth);
    EXPECT_EQ(graph.calls[1].a, 1);
    // Four samples spread over 320 units lie 320 / 3 apart.
    const double s = 320.0 / 3;
    const struct {
        double x1, y1, x2, y2;
        Rgb colour;
    } want[] = {{0, 120, s, 60, {0, 0, 0}},        {0, 0, s, 60, kRed},
                {s, 60, 2 * s, 0, {0, 0, 0}},      {s, 60, 2 * s, 120, kRed},
                {2 * s, 0, 3 * s, -30, {0, 0, 0}}, {2 * s, 120, 3 * s, 120, kRed}};
    // For each step between neighbouring samples, the data segment comes before the model segment.
    for (int i = 0; i < 6; ++i) {
        const auto& l = graph.calls[2 + i];
        EXPECT_EQ(l.kind, CanvasCall::Line);
        EXPECT_DOUBLE_EQ(l.a, want[i].x1) << i;
        EXPECT_DOUBLE_EQ(l.b, want[i].y1) << i;
        EXPECT_DOUBLE_EQ(l.c, want[i].x2) << i;
        EXPECT_DOUBLE_EQ(l.d, want[i].y2) << i;
        EXPECT_EQ(l.colour, want[i].colour) << i;
    }
}

TEST(PlotGraph, FlatRangeDrawsAsOneHeightUnitAndMissingProfilesDrawNothing) {
    RecordingCanvas graph(320, 120);
    Profile q;
    q.data = {0, 0.5};
    q.model = {1, 1};
    PlotGraph(graph, q, 2, 5, 5);
    const auto lines = graph.of(CanvasCall::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].d, 60);  // 0.5 halfway up
    EXPECT_EQ(lines[1].b, 0);   // 1 on the top edge

    RecordingCanvas untouched(320, 120);
    // A default Profile has no data, so nothing is drawn, not even the clear.
    PlotGraph(untouched, Profile{}, 256, 10, 0);
    EXPECT_TRUE(untouched.calls.empty());
}

// Four 321 by 113 graph canvases, given to the view and also kept in graphs in profile order.
struct Graphs {
    RecordingCanvas map{257, 257};
    RecordingCanvas v1{321, 113}, v2{321, 113}, h1{321, 113}, h2{321, 113};
    OverlaySet overlays;
    ProfileView view{map, overlays, {&v1, &v2, &h1, &h2}};
    std::array<RecordingCanvas*, 4> graphs{&v1, &v2, &h1, &h2};
};

TEST(ProfileStages, ParaboloidStageMarksEachTickedSectionOnTheMap) {
    Graphs g;
    GraphGates gates;
    // Unticking graph 1 drops both its graph and its mark on the map.
    gates.show[1] = false;
    ShowParaboloidProfiles(g.view, BowlGrid(256), kBowl, 256, kRows, 120, 0, gates);

    const auto marks = g.map.of(CanvasCall::Line);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(g.map.calls.size(), 3u);  // no clearing, no change of line width
    // Marks use the map's units directly: column 64 at 64 and the row sections at 60.75 and 155,
    // each drawn across 0..257.
    const double want[3][4] = {{64, 0, 64, 257}, {0, 60.75, 257, 60.75}, {0, 155, 257, 155}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(marks[i].colour, kGreen);
        EXPECT_EQ((std::array{marks[i].a, marks[i].b, marks[i].c, marks[i].d}),
                  (std::array{want[i][0], want[i][1], want[i][2], want[i][3]}));
    }
    // 255 data segments and 255 model segments between 256 points.
    EXPECT_EQ(g.v1.of(CanvasCall::Line).size(), 510u);
    EXPECT_TRUE(g.v2.calls.empty());
    EXPECT_EQ(g.h2.of(CanvasCall::Line).size(), 510u);
    // The paraboloid stage leaves every overlay hidden.
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(g.overlays.overlay(k).visible);
}

TEST(ProfileStages, FlattenedStageMarksTheVertexAndShowsGreenOverlays) {
    Graphs g;
    const PlaneCoefficients plane{5, 0, 0};
    // A plane of {5, 0, 0} makes every model value 5.
    ShowFlattenedProfiles(g.view, WhereGrid(256), plane, kBowl, 256, kRows, 120, 0, {});

    // The vertex, with the map's current line width and fill colour.
    ASSERT_EQ(g.map.calls.size(), 1u);
    const auto& mark = g.map.calls[0];
    EXPECT_EQ(mark.kind, CanvasCall::Circle);
    // The vertex (100, 50) is scaled by 257 / 255, unlike the section marks.
    EXPECT_EQ(mark.a, 257 * 100.0 / 255);
    EXPECT_EQ(mark.b, 257 * 50.0 / 255);
    EXPECT_EQ(mark.c, 2);
    EXPECT_EQ(mark.colour, kRed);

    const LineOverlay want[4] = {{true, kGreen, 64, 0, 64, 257},
                                 {true, kGreen, 192, 0, 192, 257},
                                 {true, kGreen, 0, 60.75, 257, 60.75},
                                 {true, kGreen, 0, 155, 257, 155}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(g.overlays.overlay(k), want[k]) << k;
        EXPECT_EQ(g.graphs[k]->of(CanvasCall::Line).size(), 510u);
    }
    // The model is the plane: a flat red line at height 5 of 120.
    EXPECT_DOUBLE_EQ(g.v1.of(CanvasCall::Line)[1].b, 113 - 5 * (113.0 / 120));
}

TEST(ProfileStages, UntickedGraphsLeaveOnlyTheVertexMark) {
    const GraphGates off{{false, false, false, false}};
    const struct {
        std::optional<ParaboloidCoefficients> paraboloid;
        std::size_t mapCalls;
    } cases[] = {{kBowl, 1}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        Graphs g;
        ShowFlattenedProfiles(g.view, WhereGrid(256), {}, c.paraboloid, 256, kRows, 120, 0, off);
        EXPECT_EQ(g.map.calls.size(), c.mapCalls);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(g.overlays.overlay(k), LineOverlay{});
            EXPECT_TRUE(g.graphs[k]->calls.empty());
        }
    }
    Graphs g;
    ShowParaboloidProfiles(g.view, BowlGrid(256), kBowl, 256, kRows, 120, 0, off);
    // The paraboloid stage draws no marks when no graph is ticked.
    EXPECT_TRUE(g.map.calls.empty());
}

}  // namespace
}  // namespace tower
