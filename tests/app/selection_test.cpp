/*
 * Tests the selection mouse handlers and the selection stages. The handler tests call
 * SelectionMouseDown, SelectionMouseUp and SelectionMouseMove directly on a SelectionState and an
 * OverlaySet. The stage tests run SelectHorizontalLines, Box, Box2 and RoughnessBox against a
 * FakeHost. The FakeHost replays scripted gestures, answers and corner choices, and logs each
 * question, wait and refusal. Each test then checks the corners, overlays, canvas lines, flags and
 * log that the stage leaves behind.
 */
#include "display/selection.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace tower {
namespace {

using test::Click;
using test::Drag;
using test::FakeHost;
using test::MouseEvent;

// Counts how often an exact entry occurs in a host log.
int Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// The log line written when a rectangle is put to the user for confirmation, in the FakeHost's
// "ask: prompt | title" form. Counting it shows how often a rectangle was questioned.
const std::string kConfirmAsk =
    "ask: " + std::string(kConfirmPrompt) + " | " + std::string(kConfirmTitle);

TEST(SelectionHandlers, PressRoundsEndYHalfToEvenAndKeepsStartY) {
    struct Case {
        float y;
        int32_t endY;
    };
    // StartY keeps the float exactly, while EndY is rounded half to even: 10.5 gives 10, 11.5
    // gives 12, -0.5 gives 0 and 7.25 gives 7. EndX takes x unchanged.
    for (Case c : {Case{10.5f, 10}, Case{11.5f, 12}, Case{-0.5f, 0}, Case{7.25f, 7}}) {
        SelectionState s;
        OverlaySet overlays;
        SelectionMouseDown(s, overlays, 3.5f, c.y);
        EXPECT_EQ(s.StartY, c.y);
        EXPECT_EQ(s.EndY, c.endY) << c.y;
        EXPECT_EQ(s.EndX, 3.5f);
        EXPECT_TRUE(s.ButtonDown);
        EXPECT_FALSE(overlays.overlay(0).visible);  // not armed: overlays untouched
    }
}

TEST(SelectionHandlers, ClickOutsideRubberBandLeavesButtonDownSoTheEndPointFollows) {
    SelectionState s;
    OverlaySet overlays;
    test::RecordingCanvas map(257, 257);
    SelectionMouseDown(s, overlays, 5, 6);
    // A release without a drag sets MouseReleased but leaves ButtonDown set. So the next move
    // still moves the end point (40.5 becomes 40) while the start stays at x 5.
    SelectionMouseUp(s, map, overlays);
    EXPECT_TRUE(s.MouseReleased);
    EXPECT_TRUE(s.ButtonDown);
    SelectionMouseMove(s, overlays, 30, 40.5f);
    EXPECT_EQ(s.EndX, 30);
    EXPECT_EQ(s.EndY, 40);
    EXPECT_EQ(s.StartX, 5);
    EXPECT_TRUE(map.of(test::CanvasCall::Line).empty());  // no line mode, no red line
}

TEST(SelectionLines, LineDrawnAndReportedAtThePressRowWhateverTheRelease) {
    MainWindowState state;
    FakeHost host(state);
    host.mapCanvas().setLineWidth(2);
    host.gestures = {Drag(10, 40, 200, 90), Click(0, 20.5f), Click(3, 200), Click(4, 230)};
    // Each line is reported at its press y, whatever the release. The drag from y 40 to y 90 gives
    // 40, and the click at 20.5 keeps its fraction. The line is drawn in red across the whole
    // 257-wide map at the canvas line width.
    const std::array<float, 4> rows = SelectHorizontalLines(host, {});
    EXPECT_EQ(rows, (std::array<float, 4>{40, 20.5f, 200, 230}));
    const auto lines = host.mapCanvas().of(test::CanvasCall::Line);
    ASSERT_EQ(lines.size(), 4u);
    const auto& first = lines[0];  // (a, b) to (c, d)
    EXPECT_EQ(first.b, 40);
    EXPECT_EQ(first.d, 40);
    EXPECT_EQ(first.a, 0);
    EXPECT_EQ(first.c, 257);
    EXPECT_EQ(first.colour, (Rgb{255, 0, 0}));
    EXPECT_EQ(first.width, 2);
    EXPECT_EQ(host.log.front(), "ask: Select the first horizontal line | Select Line1");
    // The first question is the first log entry and the fourth is the seventh, with the entries of
    // the earlier lines in between.
    EXPECT_EQ(host.log[6], "ask: Select the fourth horizontal line | Select Line4");
    EXPECT_TRUE(state.selection.LineMode);  // until the next rectangle selection
    EXPECT_FALSE(state.selection.MouseReleased);
}

TEST(SelectionBox, DragUpAndLeftIsStoredAsDrawnWithFrozenOverlays) {
    MainWindowState state;
    FakeHost host(state);
    host.gestures = {Drag(120, 150, 80, 100)};
    Box(host, {});
    const SelectionRectangle& r = state.selection.BoxCorners;
    // Corners are stored as drawn. Corner 0 is the press point and corner 3 the release point.
    // Corner 1 pairs the release x with the press y, and corner 2 pairs the press x with the
    // release y.
    EXPECT_EQ(r.corner[0], (CanvasPoint{120, 150}));
    EXPECT_EQ(r.corner[1], (CanvasPoint{80, 150}));
    EXPECT_EQ(r.corner[2], (CanvasPoint{120, 100}));
    EXPECT_EQ(r.corner[3], (CanvasPoint{80, 100}));
    // Overlays after a reset are black; the drag shows them at the rectangle.
    const LineOverlay expected[4] = {{true, {0, 0, 0}, 120, 150, 80, 150},
                                     {true, {0, 0, 0}, 120, 100, 80, 100},
                                     {true, {0, 0, 0}, 120, 150, 120, 100},
                                     {true, {0, 0, 0}, 80, 150, 80, 100}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(host.overlaySet().overlay(i), expected[i]) << i;
    const SelectionState& s = state.selection;
    // Once the rectangle is kept, every mouse mode flag is off again.
    EXPECT_FALSE(s.RubberBandArmed || s.RubberBandShown || s.ButtonDown || s.LineMode);
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"ask: Select the area where the tower is | Select Area",
                                        "wait", kConfirmAsk}));
}

TEST(SelectionBox, ClickWithoutDragGivesAZeroSizeRectangleAndIsStillQuestioned) {
    MainWindowState state;
    FakeHost host(state);
    host.gestures = {Click(30, 40.5f)};
    Box2(host, {});
    // A click gives every corner x 30. Corner 0 keeps StartY 40.5 while corner 3 takes the rounded
    // EndY 40, and the zero-size rectangle is still confirmed once.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(state.selection.LowAreaCorners.corner[i].x, 30);
    EXPECT_EQ(state.selection.LowAreaCorners.corner[0].y, 40.5);
    EXPECT_EQ(state.selection.LowAreaCorners.corner[3].y, 40);
    EXPECT_EQ(Count(host.log, kConfirmAsk), 1);
    EXPECT_EQ(host.log.front(), "ask: Select the area where the low area is | Select Area");
}

TEST(SelectionBox, ThreeNoThenYesKeepsTheFourthWithTheBandArmedForEachDrag) {
    MainWindowState state;
    FakeHost host(state);
    state.selection.MouseReleased = true;  // a stray release before the stage
    // Three No answers mean four drags. Each wait sees the band armed and MouseReleased cleared,
    // even though it was set before the stage. Cancel on the tower prompt does not end the stage.
    // The fourth drag, (30, 10) to (50, 63), is the one kept.
    host.answers[std::string(kConfirmPrompt)] = {Answer::No, Answer::No, Answer::No, Answer::Yes};
    host.answers[std::string(kTowerPrompt)] = {Answer::Cancel};  // Cancel still selects
    for (int i = 0; i < 4; ++i) {
        host.gestures.push_back(Drag(10.f * i, 10, 50, 60.f + i));
        host.duringWait[i] = [&state] {
            EXPECT_TRUE(state.selection.RubberBandArmed);
            EXPECT_FALSE(state.selection.MouseReleased);
        };
    }
    Box(host, {});
    EXPECT_TRUE(host.gestures.empty());
    EXPECT_EQ(host.waits, 4);
    EXPECT_EQ(state.selection.BoxCorners.corner[0], (CanvasPoint{30, 10}));
    EXPECT_EQ(state.selection.BoxCorners.corner[3], (CanvasPoint{50, 63}));
}

TEST(SelectionBox, ResetCollapsesOverlaysAndARefusedRectangleIsAskedAgain) {
    MainWindowState state;
    FakeHost host(state);
    host.overlaySet().setOverlay(2, LineOverlay{true, {0, 255, 0}, 1, 2, 3, 4});
    ResetSelectionLines(host.overlaySet());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.overlaySet().overlay(i), (LineOverlay{false, {0, 0, 0}, 0, 0, 0, 0}));

    // Both drags are questioned, only the first is refused by the check, and the second is kept.
    host.gestures = {Drag(5, 5, 6, 6), Drag(10, 10, 40, 40)};
    Box(host, {}, [](const SelectionRectangle& r) -> std::optional<std::string> {
        if (r.corner[3].x - r.corner[0].x < 2) return "too narrow";
        return std::nullopt;
    });
    EXPECT_EQ(Count(host.log, "refuse: too narrow"), 1);
    EXPECT_EQ(Count(host.log, kConfirmAsk), 2);
    EXPECT_EQ(state.selection.BoxCorners.corner[3], (CanvasPoint{40, 40}));
}

TEST(SelectionRoughness, DragOnImageZeroSetsSizeAndCorner) {
    MainWindowState state;
    FakeHost host(state);
    state.selection.CornerChoice = "Bottom Left";
    host.gestures = {Drag(40, 50, 60.4f, 65)};
    host.corners = {std::nullopt};  // closed without Apply: the corner stays
    RoughnessBox(host, {0});
    // From x 40 to 60.4 the width comes out 20, and from y 50 to 65 the height is 15. When the
    // corner dialog closes without a choice, Bottom Left stays. In the second run, with no corner
    // answer scripted, Top Right is left.
    EXPECT_EQ(state.selection.RmsAreaWidth, 20);
    EXPECT_NEAR(state.selection.RmsAreaHeight, 15, 0);
    EXPECT_EQ(state.selection.BoxCorners.corner[0], (CanvasPoint{40, 50}));
    EXPECT_EQ(state.selection.CornerChoice, "Bottom Left");
    EXPECT_EQ(host.log.front(), "ask: Select the area for RMS analysis | Select Area");
    EXPECT_EQ(host.log.back(), "corner");

    host.gestures = {Drag(40, 50, 60, 65)};
    RoughnessBox(host, {0});
    EXPECT_EQ(state.selection.CornerChoice, "Top Right");
}

TEST(SelectionRoughness, ClickPlacesTheRememberedAreaAgainstTheChosenCorner) {
    struct Case {
        const char* corner;
        CanvasPoint first, last;
    };
    // A click at (100, 80.5) has EndY 80, and the area is 20 by 15. The click becomes the named
    // corner: for Top Right the area runs left to x 80 and down to y 95, while for Bottom Left it
    // runs right to x 120 and up to y 65. Overlay 1 is the area's bottom edge.
    const Case cases[] = {{"Top Right", {80, 80}, {100, 95}},
                          {"Bottom Right", {80, 65}, {100, 80}},
                          {"Top Left", {100, 80}, {120, 95}},
                          {"Bottom Left", {100, 65}, {120, 80}}};
    for (const Case& c : cases) {
        MainWindowState state;
        FakeHost host(state);
        state.selection.RmsAreaWidth = 20;
        state.selection.RmsAreaHeight = 15;
        state.selection.CornerChoice = c.corner;
        host.gestures = {Click(100, 80.5f)};  // EndY 80
        RoughnessBox(host, {1});
        EXPECT_EQ(state.selection.BoxCorners.corner[0], c.first) << c.corner;
        EXPECT_EQ(state.selection.BoxCorners.corner[3], c.last) << c.corner;
        EXPECT_EQ(host.overlaySet().overlay(1),
                  (LineOverlay{true, {0, 0, 0}, c.first.x, c.last.y, c.last.x, c.last.y}));
        EXPECT_EQ(host.log.front(), "ask: Click the " + std::string(c.corner) +
                                        " corner for RMS analysis | Select Area");
    }
}

TEST(SelectionRoughness, NoCornerChosenKeepsTheTowerRectangle) {
    MainWindowState state;
    FakeHost host(state);
    SelectionRectangle tower;
    tower.corner[0] = {100, 100};
    tower.corner[3] = {150, 150};
    state.selection.BoxCorners = tower;
    host.gestures = {Click(10, 10)};
    // An empty CornerChoice leaves a double space in the prompt and leaves the tower rectangle
    // unchanged.
    RoughnessBox(host, {5});
    EXPECT_EQ(state.selection.BoxCorners, tower);
    EXPECT_EQ(host.log.front(), "ask: Click the  corner for RMS analysis | Select Area");
}

}  // namespace
}  // namespace tower
