#pragma once

#include <string>
#include <string_view>

#include "core/selection_rectangle.h"

namespace tower {

// Corners 0 and 3 of a selection used as grid indices: each coordinate rounded
// half to even (canvas pixels need not be whole). Kept as doubles so that a
// corner far outside the grid is compared, never converted.
struct RectangleIndices {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
RectangleIndices IndicesOf(const SelectionRectangle& r);

// The text "(x0, y0)-(x1, y1)" of corners 0 and 3 as drawn, for messages.
std::string RectangleText(const SelectionRectangle& r);

// Throws an Error unless x in [xFirst, xLast] and y in [yFirst, yLast] all lie
// on the n x n grid ("The tower rectangle (10, 20)-(300, 40) reaches outside
// the 256 x 256 grid"). `name` starts the message, e.g. "The tower rectangle".
void RequireOnGrid(double xFirst, double xLast, double yFirst, double yLast, int n,
                   std::string_view name, const SelectionRectangle& drawn);

}  // namespace tower
