#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/selection_rectangle.h"
#include "display/canvas.h"
#include "display/line_overlays.h"
#include "display/prompter.h"
#include "display/selection_state.h"

namespace tower {

// Prompts and titles of the selection stages, as the window shows them.
inline constexpr std::string_view kTowerPrompt = "Select the area where the tower is";
inline constexpr std::string_view kLowAreaPrompt = "Select the area where the low area is";
inline constexpr std::string_view kRoughnessPrompt = "Select the area for RMS analysis";
inline constexpr std::string_view kSelectAreaTitle = "Select Area";
inline constexpr std::string_view kConfirmPrompt =
    "Continue with analysis click yes, redraw box click no";
inline constexpr std::string_view kConfirmTitle = "Question!!!";

// Prompt texts and titles of the four reference lines.
inline constexpr std::array<std::string_view, 4> kLinePrompts = {
    "Select the first horizontal line", "Select the second horizontal line",
    "Select the third horizontal line", "Select the fourth horizontal line"};
inline constexpr std::array<std::string_view, 4> kLineTitles = {"Select Line1", "Select Line2",
                                                                "Select Line3", "Select Line4"};

// "Click the " + corner + " corner for RMS analysis".
std::string RoughnessClickPrompt(std::string_view cornerChoice);

// --- Mouse handlers of the height map (x, y in canvas pixels). Every button
// selects; the window ignores which one.

// Press: records the press point; an armed rubber band shows its overlays.
void SelectionMouseDown(SelectionState& s, LineOverlays& overlays, float x, float y);
// Move: the end point follows the pointer while ButtonDown; a shown rubber
// band redraws its overlays.
void SelectionMouseMove(SelectionState& s, LineOverlays& overlays, float x, float y);
// Release: a red line across `map` through the press row in line mode; an
// armed rubber band freezes and disarms; MouseReleased becomes true.
void SelectionMouseUp(SelectionState& s, Canvas& map, LineOverlays& overlays);

// Hides the four overlays, colours them black and collapses them to (0, 0).
void ResetSelectionLines(LineOverlays& overlays);

// The rectangle of the last drag: corner 0 at the press point, corner 3 at the
// end point, corners 1 and 2 mixed. Not sorted.
SelectionRectangle RectangleFromSelection(const SelectionState& s);

// Checks a confirmed selection: nothing when a later step can use it, else
// the reason shown to the user.
using RectangleCheck = std::function<std::optional<std::string>(const SelectionRectangle&)>;
using LinesCheck = std::function<std::optional<std::string>(const std::array<float, 4>&)>;

// Horizontal-line mode: the four reference lines, each after its prompt (OK
// or Cancel both lead on). Four lines that `check` refuses are asked again,
// all four. A line taken back (SelectionTakenBack while waiting for the next)
// is asked again. Returns the press row of each line, canvas pixels. Each
// prompt names `image` (as do those below).
std::array<float, 4> SelectHorizontalLines(Prompter& prompter, const ImageInRun& image,
                                           const LinesCheck& check = {});

// The four kept lines: the press rows and the gestures that placed them.
struct PlacedLines {
    std::array<float, 4> rows{};
    std::array<Gesture, 4> gestures{};
};
// The same into `lines`. With `lastAgain` the lines are those kept before
// and the last one was taken back from the stage after: lines 1 to 3 stay
// and line 4 is asked again.
void SelectHorizontalLines(Prompter& prompter, const ImageInRun& image, const LinesCheck& check,
                           PlacedLines& lines, bool lastAgain);

// Rectangle selection of the tower (`kind` TowerBox or TowerBoxAgain) into
// BoxCorners. The prompt is followed by drags, each confirmed with Yes or
// redrawn after No; a rectangle that `check` refuses after Yes is asked
// again. Returns the kept rectangle.
SelectionRectangle Box(Prompter& prompter, const ImageInRun& image,
                       const RectangleCheck& check = {}, Ask kind = Ask::TowerBox);
// The same for low area `number` (1 or 2), into LowAreaCorners.
SelectionRectangle Box2(Prompter& prompter, const ImageInRun& image,
                        const RectangleCheck& check = {}, int number = 1);

// The kept roughness area, and the corner chosen with "Apply" on index 0.
struct RoughnessPlacement {
    SelectionRectangle area;
    std::optional<std::string> corner;
};

// Places the roughness area of width w and height h against the clicked point
// (cx, cy) so that the click is the chosen corner of the area: cornerChoice
// "Top Right", "Top Left", "Bottom Right" or "Bottom Left" (compared exactly)
// sets corners 0 and 3 of `area`; any other text (no corner chosen yet) leaves
// it unchanged. Corners 1 and 2 are never touched.
void PlaceRoughnessArea(std::string_view cornerChoice, double cx, double cy, int32_t w, double h,
                        SelectionRectangle& area);

// Sets RmsAreaWidth and RmsAreaHeight to the size of the roughness area
// that `drag` (press point to end point, as kept on index 0) drew.
void TakeRoughnessAreaSize(SelectionState& s, const Gesture& drag);

// The roughness area into BoxCorners. On image index 0 the user drags it (which sets
// RmsAreaWidth / RmsAreaHeight) and then chooses the reference corner; on any
// other index a click places an area of that size with the clicked point as
// its CornerChoice corner (an empty CornerChoice leaves corners 0 and 3 as
// they were).
RoughnessPlacement RoughnessBox(Prompter& prompter, const ImageInRun& image,
                                const RectangleCheck& check = {});

}  // namespace tower
