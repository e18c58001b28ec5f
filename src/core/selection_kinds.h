#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tower {

// What a question of the run is about. Prompters answer by kind; the text is for
// people only and may change without a prompter noticing.
enum class Ask {
    SkipImage,         // Yes skips the image
    ReferenceLine,     // a reference line (number 1 to 4) follows
    LowArea,           // a low-area rectangle (number 1 or 2) follows
    TowerBox,          // the tower rectangle for the volume
    TowerBoxAgain,     // the tower rectangle for the heights
    RoughnessArea,     // the roughness rectangle, dragged on index 0
    RoughnessClick,    // the roughness area's corner, clicked on other indices
    ConfirmSelection,  // Yes keeps the selection just made, No redraws it
};

// One selection the run asks for on the map: its kind (a selection kind of
// Ask) and, for kinds kept more than once per image, its number from 1
// (0 for the others).
struct SelectionStep {
    Ask kind = Ask::TowerBox;
    int number = 0;
    friend bool operator==(const SelectionStep&, const SelectionStep&) = default;
};

// A mouse gesture on the height map: press x, press y, end x, end y in canvas
// pixels, as the mouse handlers left them.
using Gesture = std::array<double, 4>;

// What a session keeps of a gesture: only what the selection depends on.
enum class StoredAs {
    PressRow,  // a reference line: the row of its press (1 number)
    Drag,      // a rectangle: press x, press y, end x, end y (4 numbers)
    EndPoint,  // a click: where it ended, x and y (2 numbers)
};

// How the previous image's selection is drawn when it is offered again.
enum class OfferShape {
    LineAcross,  // a line across the map through the press row
    Box,         // the rectangle from the press point to the end point
    PlacedArea,  // the roughness area placed at the end point by the chosen corner
};

// Everything that differs between the kinds of selection, in one row: the
// recorder, the replay, the session file, the offers and the status line all
// read it, so adding a kind is adding a row.
struct SelectionKind {
    Ask ask;
    std::string_view sessionKey;  // the field of a session's image entry
    int perImage;                 // how many one image keeps, numbered from 1 when above 1
    StoredAs stored;
    std::string_view name;  // in the status line's count: "low area 1 of 2", "tower box"
    // What the status line says the run waits for; one entry for every
    // number, or one per number.
    std::array<std::string_view, 2> task;
    // The kind drawn just before this one (taken back with Backspace while
    // this one is awaited; of a numbered kind its last); the earlier numbers
    // of this kind are taken back the same way.
    std::optional<Ask> follows;
    // How the Backspace hint names a selection of this kind; empty for kinds
    // nothing takes back.
    std::string_view takenBackAs;
    OfferShape offer;
};

inline constexpr std::array<SelectionKind, 6> kSelectionKinds = {{
    {Ask::ReferenceLine, "lines", 4, StoredAs::PressRow, "reference line",
     {"place the four reference lines"}, std::nullopt, "the line before", OfferShape::LineAcross},
    {Ask::LowArea, "lowAreas", 2, StoredAs::Drag, "low area",
     {"draw the first low area", "draw the second low area"}, Ask::ReferenceLine,
     "the first low area",
     OfferShape::Box},
    {Ask::TowerBox, "tower", 1, StoredAs::Drag, "tower box", {"draw the tower box"}, std::nullopt,
     "the tower box", OfferShape::Box},
    {Ask::TowerBoxAgain, "towerAgain", 1, StoredAs::Drag, "tower box for the heights",
     {"draw the tower box again, for the heights"}, Ask::TowerBox,
     "the tower box for the heights", OfferShape::Box},
    {Ask::RoughnessArea, "roughness", 1, StoredAs::Drag, "roughness area",
     {"select the roughness area"}, Ask::TowerBoxAgain, {}, OfferShape::Box},
    {Ask::RoughnessClick, "roughnessClick", 1, StoredAs::EndPoint, "roughness corner",
     {"click where the roughness area's corner goes"}, Ask::TowerBoxAgain, {},
     OfferShape::PlacedArea},
}};

// The row of a selection kind; nothing for a question that asks for no
// selection (SkipImage, ConfirmSelection).
const SelectionKind* FindSelectionKind(Ask kind);

// How many numbers a session keeps per selection.
int StoredWidth(StoredAs stored);

// The numbers a session keeps of `gesture`, and the gesture that gives the
// same selection when played again through the mouse handlers. `stored`
// holds StoredWidth numbers.
std::vector<double> StoredValue(StoredAs stored, const Gesture& gesture);
Gesture GestureFromStored(StoredAs stored, std::span<const double> values);

// Whether what a session keeps of a gesture includes where it was pressed (a
// line's row, a drag's first corner): a press lands on the map. A drag's end
// follows the pointer wherever the held button takes it, and a click is kept
// where it was released.
bool KeepsPressPoint(StoredAs stored);

// Where a selection stands among its kind on one image, for the status bar:
// "reference line 2 of 4", "low area 1 of 2", "tower box", ... Empty for a
// question that asks for no selection.
std::string SelectionCountText(const SelectionStep& step);

// The selection a take-back (Backspace while `awaited` is waited for) asks
// for again: the one drawn just before it, the line before a reference line,
// the fourth line before the first low area, the first low area before the
// second, the tower box before its second drawing, that second drawing
// before the roughness area. Nothing for the first line and the tower box:
// the fits between them and what comes before are not drawn again.
std::optional<SelectionStep> SelectionBefore(SelectionStep awaited);

// The image a run is at: its index, and its place among the images of the
// run ("3 of 5").
struct ImageInRun {
    double index = 0;
    double place = 1;
    double count = 1;
    friend bool operator==(const ImageInRun&, const ImageInRun&) = default;
};

// What the run waits for, as the status line tells it: the image, and the
// skip question (Ask::SkipImage) or the selection asked for. The window
// formats it; the selection's count and the take-back come from its kind.
struct Prompt {
    ImageInRun image;
    SelectionStep step;
    friend bool operator==(const Prompt&, const Prompt&) = default;
};

// "Image 2 (3 of 5) — draw the first low area: low area 1 of 2" (a kind kept
// once per image is named by its task alone: "… — draw the tower box"), with a
// hint for Enter when the previous image's selection is `offered` and one
// for Backspace where a selection before can be taken back.
std::string StatusLine(const Prompt& prompt, bool offered);

}  // namespace tower
