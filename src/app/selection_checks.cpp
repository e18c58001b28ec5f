/*
 * Turns confirmed selections and weight masks into a refusal text for the user, or nothing. The
 * rectangle checks first run CheckInsideGrid on the rounded corner indices, then each asks for its
 * own least extent. The weight checks read the masks directly: the line mask by counting weighted
 * rows, the low-area mask by testing whether its weighted points span a plane.
 */
#include "app/selection_checks.h"

#include <cstdint>

#include "core/number_text.h"

namespace tower {

namespace {

// Formats a corner as "(x, y)" through NumberText for the refusal texts.
std::string PointText(double x, double y) {
    return "(" + NumberText(x) + ", " + NumberText(y) + ")";
}

}  // namespace

std::optional<std::string> CheckInsideGrid(const SelectionRectangle& r, int n) {
    const CornerPair b = IndicesOf(r);
    // For n = 256 a corner at index 255 passes, and one at 256 or -1 is refused.
    auto inside = [n](double v) { return v >= 0 && v <= n - 1; };
    for (auto [x, y] : {std::pair{b.xa, b.ya}, std::pair{b.xb, b.yb}}) {
        if (!inside(x) || !inside(y)) {
            return "The rectangle reaches outside the image at " + PointText(x, y) +
                   ": grid indices run from 0 to " + std::to_string(n - 1) + ". Draw it again.";
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckTowerBox(const SelectionRectangle& r, int n) {
    if (auto outside = CheckInsideGrid(r, n)) return outside;
    const CornerPair b = IndicesOf(r);
    // Equal indices are refused too: xa = 10, xb = 10 is one column, while xa = 10, xb = 11 spans
    // two points and passes.
    if (b.xb <= b.xa || b.yb <= b.ya) {
        return "The tower rectangle must be drawn right and down and enclose an area (at least 2 "
               "grid points across and down). Draw it again.";
    }
    return std::nullopt;
}

std::optional<std::string> CheckTowerAgain(const SelectionRectangle& r, int n) {
    if (auto outside = CheckInsideGrid(r, n)) return outside;
    const CornerPair b = IndicesOf(r);
    // The differences count steps, so 2 means 3 points: xa = 10, xb = 12 passes, xb = 11 does not.
    if (b.xb - b.xa < 2 || b.yb - b.ya < 2) {
        return "The second tower rectangle must be drawn right and down and span at least 3 grid "
               "points across and down, for the plane through the tower top. Draw it again.";
    }
    return std::nullopt;
}

std::optional<std::string> CheckRoughnessArea(const SelectionRectangle& r, int n) {
    if (auto outside = CheckInsideGrid(r, n)) return outside;
    const CornerPair b = IndicesOf(r);
    // A reversed corner counts as no points, so a single point (1 x 1 = 1) is refused and a line
    // of two (1 x 2) passes.
    const double points = b.xb < b.xa || b.yb < b.ya ? 0 : (b.xb - b.xa + 1) * (b.yb - b.ya + 1);
    if (points < 2) {
        return "The roughness area must be drawn right and down and hold at least 2 grid points. "
               "Select it again.";
    }
    return std::nullopt;
}

std::optional<std::string> CheckLineWeight(const WeightMatrix& lineWeight) {
    // The mask is the same in every column: count the weighted rows of one.
    int rows = 0;
    if (!lineWeight.empty()) {
        // An empty matrix leaves 0 rows and is refused.
        for (int16_t w : lineWeight.column(0)) rows += w != 0;
    }
    if (rows >= 3) return std::nullopt;
    return "The reference lines leave " + std::to_string(rows) +
           " grid rows strictly between line 1 and line 2 or between line 3 and line 4; the "
           "levelling fits need at least 3. Place all four lines again.";
}

std::optional<std::string> CheckLowAreaWeight(const WeightMatrix& lowAreaWeight) {
    // Collinear unless some weighted point lies off the line through the first
    // two distinct weighted points.
    const int n = lowAreaWeight.size();
    bool haveFirst = false, haveSecond = false;
    long long ax = 0, ay = 0, bx = 0, by = 0;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (lowAreaWeight(x, y) == 0) continue;
            if (!haveFirst) {
                ax = x, ay = y, haveFirst = true;
            } else if (!haveSecond) {
                bx = x, by = y, haveSecond = true;
            } else if ((bx - ax) * (y - ay) - (by - ay) * (x - ax) != 0) {
                // A nonzero cross product of (b - a) and (point - a) puts the point off the line:
                // for a = (0, 0), b = (0, 1) and the point (1, 0) it is 0*0 - 1*1 = -1.
                return std::nullopt;
            }
        }
    }
    // Reached with none, one or two weighted points, or with all of them on one line.
    return std::string(
        "The two low areas weight too few grid points for the bottom plane (their points lie on "
        "one straight line, or there are none: draw each area right and down around several "
        "rows and columns). Draw the second low area again.");
}

}  // namespace tower
