#include "display/selection.h"

#include <cmath>

#include "core/rounding.h"

namespace tower {

namespace {

int32_t RoundedEndY(float y) {
    return toInt32(y, "the selection's end point y");
}

// Sets the end points of the four overlays to the rectangle of `a` (corner 0)
// and `b` (corner 3), keeping their visibility and colour:
// Line1 and Line2 the horizontal edges through a and b, Line3 and Line4 the
// vertical ones.
void PlaceOverlays(LineOverlays& overlays, double ax, double ay, double bx, double by) {
    const double ends[4][4] = {
        {ax, ay, bx, ay}, {ax, by, bx, by}, {ax, ay, ax, by}, {bx, ay, bx, by}};
    for (int i = 0; i < 4; ++i) {
        LineOverlay line = overlays.overlay(i);
        line.x1 = ends[i][0];
        line.y1 = ends[i][1];
        line.x2 = ends[i][2];
        line.y2 = ends[i][3];
        overlays.setOverlay(i, line);
    }
}

void PlaceRubberBand(const SelectionState& s, LineOverlays& overlays) {
    PlaceOverlays(overlays, s.StartX, s.StartY, s.EndX, s.EndY);
}

Gesture GestureOf(const SelectionState& s) {
    return {s.StartX, s.StartY, s.EndX, static_cast<double>(s.EndY)};
}

Answer Confirm(Prompter& prompter, SelectionStep step) {
    return prompter.ask(
        {Ask::ConfirmSelection, step, kConfirmPrompt, kConfirmTitle, Buttons::YesNo});
}

// Prompt, then drags until one is confirmed with Yes and accepted by `check`.
// Leaves the rubber band disarmed and the selection variables at the kept drag.
SelectionRectangle DragRectangle(Prompter& prompter, const ImageInRun& image, SelectionStep step,
                                 std::string_view prompt, const RectangleCheck& check) {
    SelectionState& s = prompter.selection();
    s.MouseReleased = false;
    s.LineMode = false;
    s.RubberBandArmed = true;
    // Either button leads on.
    prompter.prompt({image, step});
    prompter.ask({step.kind, step, prompt, kSelectAreaTitle, Buttons::OkCancel});
    ResetSelectionLines(prompter.overlays());
    s.RubberBandArmed = true;
    s.RubberBandShown = false;
    for (;;) {
        prompter.waitForMouseRelease();
        const Answer answer = Confirm(prompter, step);
        s.MouseReleased = false;
        s.RubberBandArmed = true;
        if (answer != Answer::Yes) continue;
        if (check) {
            if (auto reason = check(RectangleFromSelection(s))) {
                prompter.refuseSelection(*reason);
                continue;
            }
        }
        break;
    }
    s.RubberBandArmed = false;
    prompter.selectionKept({step, GestureOf(s)});
    return RectangleFromSelection(s);
}

}  // namespace

std::string RoughnessClickPrompt(std::string_view cornerChoice) {
    std::string text = "Click the ";
    text += cornerChoice;
    text += " corner for RMS analysis";
    return text;
}

void SelectionMouseDown(SelectionState& s, LineOverlays& overlays, float x, float y) {
    s.ButtonDown = true;
    s.StartX = x;
    s.StartY = y;
    s.EndX = x;
    s.EndY = RoundedEndY(y);
    if (s.RubberBandArmed) {
        // Shown where they are; the first move places them.
        for (int i = 0; i < 4; ++i) {
            LineOverlay line = overlays.overlay(i);
            line.visible = true;
            overlays.setOverlay(i, line);
        }
        s.RubberBandShown = true;
    }
}

void SelectionMouseMove(SelectionState& s, LineOverlays& overlays, float x, float y) {
    if (s.ButtonDown) {
        s.EndX = x;
        s.EndY = RoundedEndY(y);
    }
    if (s.RubberBandShown) PlaceRubberBand(s, overlays);
}

void SelectionMouseUp(SelectionState& s, Canvas& map, LineOverlays& overlays) {
    if (s.LineMode) map.line(0, s.StartY, map.width(), s.StartY, kRed);
    if (s.RubberBandArmed) {
        // The release does not move the end point: the band freezes where the
        // last move left it.
        PlaceRubberBand(s, overlays);
        s.RubberBandArmed = false;
        s.RubberBandShown = false;
        s.ButtonDown = false;
    }
    s.MouseReleased = true;
}

void ResetSelectionLines(LineOverlays& overlays) {
    for (int i = 0; i < 4; ++i) overlays.setOverlay(i, LineOverlay{false, kBlack, 0, 0, 0, 0});
}

SelectionRectangle RectangleFromSelection(const SelectionState& s) {
    return RectangleFromCorners(s.StartX, s.StartY, s.EndX, s.EndY);
}

std::array<float, 4> SelectHorizontalLines(Prompter& prompter, const ImageInRun& image,
                                           const LinesCheck& check) {
    PlacedLines lines;
    SelectHorizontalLines(prompter, image, check, lines, false);
    return lines.rows;
}

void SelectHorizontalLines(Prompter& prompter, const ImageInRun& image, const LinesCheck& check,
                           PlacedLines& lines, bool lastAgain) {
    SelectionState& s = prompter.selection();
    std::array<float, 4>& rows = lines.rows;
    std::array<Gesture, 4>& gestures = lines.gestures;
    if (lastAgain) {
        // Back from a rectangle stage: no rubber band is left armed for a line.
        s.RubberBandArmed = false;
        s.RubberBandShown = false;
        ResetSelectionLines(prompter.overlays());
    }
    for (std::size_t from = lastAgain ? rows.size() - 1 : 0;; from = 0) {
        s.MouseReleased = false;
        s.LineMode = true;
        for (std::size_t k = from; k < rows.size();) {
            const SelectionStep step{Ask::ReferenceLine, static_cast<int>(k) + 1};
            // Either button leads on.
            prompter.prompt({image, step});
            prompter.ask({step.kind, step, kLinePrompts[k], kLineTitles[k], Buttons::OkCancel});
            try {
                prompter.waitForMouseRelease();
            } catch (const SelectionTakenBack&) {
                // The line before is placed again, after its own prompt.
                s.MouseReleased = false;
                if (k > 0) --k;
                continue;
            }
            rows[k] = s.StartY;  // the press row, wherever the release was
            gestures[k] = GestureOf(s);
            s.MouseReleased = false;
            ++k;
        }
        if (check) {
            if (auto reason = check(rows)) {
                prompter.refuseSelection(*reason);
                continue;
            }
        }
        for (std::size_t k = 0; k < rows.size(); ++k)
            prompter.selectionKept({{Ask::ReferenceLine, static_cast<int>(k) + 1}, gestures[k]});
        return;
    }
}

SelectionRectangle Box(Prompter& prompter, const ImageInRun& image, const RectangleCheck& check,
                       Ask kind) {
    const SelectionRectangle kept = DragRectangle(prompter, image, {kind, 0}, kTowerPrompt, check);
    prompter.selection().BoxCorners = kept;
    return kept;
}

SelectionRectangle Box2(Prompter& prompter, const ImageInRun& image, const RectangleCheck& check,
                        int number) {
    const SelectionRectangle kept =
        DragRectangle(prompter, image, {Ask::LowArea, number}, kLowAreaPrompt, check);
    prompter.selection().LowAreaCorners = kept;
    return kept;
}

void PlaceRoughnessArea(std::string_view cornerChoice, double cx, double cy, int32_t w, double h,
                        SelectionRectangle& area) {
    CanvasPoint& first = area.corner[0];
    CanvasPoint& last = area.corner[3];
    const double wd = w;
    if (cornerChoice == "Top Right") {
        first = {cx - wd, cy};
        last = {cx, cy + h};
    } else if (cornerChoice == "Top Left") {
        first = {cx, cy};
        last = {cx + wd, cy + h};
    } else if (cornerChoice == "Bottom Left") {
        first = {cx, cy - h};
        last = {cx + wd, cy};
    } else if (cornerChoice == "Bottom Right") {
        first = {cx - wd, cy - h};
        last = {cx, cy};
    }
    // Any other text (none chosen yet) leaves the area where it was.
}

void TakeRoughnessAreaSize(SelectionState& s, const Gesture& drag) {
    s.RmsAreaWidth = toInt32(std::fabs(drag[0] - drag[2]), "RmsAreaWidth");
    s.RmsAreaHeight = std::fabs(drag[1] - drag[3]);
}

RoughnessPlacement RoughnessBox(Prompter& prompter, const ImageInRun& image,
                                const RectangleCheck& check) {
    SelectionState& s = prompter.selection();
    s.MouseReleased = false;
    s.LineMode = false;
    if (image.index == 0) {
        const SelectionStep step{Ask::RoughnessArea, 0};
        const SelectionRectangle area =
            DragRectangle(prompter, image, step, kRoughnessPrompt, check);
        TakeRoughnessAreaSize(s, GestureOf(s));
        s.BoxCorners = area;
        std::optional<std::string> corner = prompter.chooseCorner();
        // Closed without Apply before any corner was ever chosen: the later
        // images would place their areas by no corner, so it is asked again.
        while (!corner && s.CornerChoice.empty()) corner = prompter.chooseCorner();
        if (corner) s.CornerChoice = *corner;
        return {area, corner};
    }

    const SelectionStep step{Ask::RoughnessClick, 0};
    const std::string prompt = RoughnessClickPrompt(s.CornerChoice);
    prompter.prompt({image, step});
    prompter.ask({step.kind, step, prompt, kSelectAreaTitle, Buttons::OkCancel});
    ResetSelectionLines(prompter.overlays());
    // Not armed: the preceding tower box left the rubber band off, so a click
    // is a plain press and release.
    for (;;) {
        prompter.waitForMouseRelease();
        PlaceRoughnessArea(s.CornerChoice, s.EndX, s.EndY, s.RmsAreaWidth, s.RmsAreaHeight,
                           s.BoxCorners);
        const CanvasPoint a = s.BoxCorners.corner[0];
        const CanvasPoint b = s.BoxCorners.corner[3];
        PlaceOverlays(prompter.overlays(), a.x, a.y, b.x, b.y);
        for (int i = 0; i < 4; ++i) {
            LineOverlay line = prompter.overlays().overlay(i);
            line.visible = true;
            prompter.overlays().setOverlay(i, line);
        }
        const Answer answer = Confirm(prompter, step);
        s.MouseReleased = false;
        s.RubberBandArmed = false;
        if (answer != Answer::Yes) continue;
        if (check) {
            if (auto reason = check(s.BoxCorners)) {
                prompter.refuseSelection(*reason);
                continue;
            }
        }
        break;
    }
    prompter.selectionKept({step, GestureOf(s)});
    return {s.BoxCorners, std::nullopt};
}

}  // namespace tower
