#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tower {

struct CanvasPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

// A rectangle drawn with the mouse on the height map, in canvas pixels.
// Corner 0 is where the button went down, corner 3 where the drag ended;
// corners 1 and 2 are the mixed ones. Not sorted: a drag up or to the left
// leaves corner 0 below or right of corner 3. Consumers read corners 0 and 3
// only and use them unchanged as grid indices.
struct SelectionRectangle {
    std::array<CanvasPoint, 4> corner{};
    friend bool operator==(const SelectionRectangle&, const SelectionRectangle&) = default;
};

// Corners 0 and 3 of a rectangle: (xa, ya) where the drag began, (xb, yb)
// where it ended; as drawn (CornersOf) or as grid indices (IndicesOf).
struct CornerPair {
    double xa = 0, ya = 0, xb = 0, yb = 0;
    friend bool operator==(const CornerPair&, const CornerPair&) = default;
};

// The rectangle of a drag from (x0, y0) to (x1, y1): corner 0 at the press,
// corner 3 at the end, corners 1 and 2 the mixed ones.
inline SelectionRectangle RectangleFromCorners(double x0, double y0, double x1, double y1) {
    return {{{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}}};
}

inline CornerPair CornersOf(const SelectionRectangle& r) {
    return {r.corner[0].x, r.corner[0].y, r.corner[3].x, r.corner[3].y};
}

// Corners 0 and 3 used as grid indices: each coordinate rounded half to even
// (canvas pixels need not be whole). Kept as doubles so that a corner far
// outside the grid is compared, never converted.
CornerPair IndicesOf(const SelectionRectangle& r);

}  // namespace tower
