#pragma once

#include <string>
#include <string_view>

#include "core/selection_rectangle.h"

namespace tower {

// The text "(x0, y0)-(x1, y1)" of corners 0 and 3 as drawn, for messages.
std::string RectangleText(const SelectionRectangle& r);

// Throws an Error unless x in [xFirst, xLast] and y in [yFirst, yLast] all lie
// on the n x n grid ("The tower rectangle (10, 20)-(300, 40) reaches outside
// the 256 x 256 grid"). `name` starts the message, e.g. "The tower rectangle".
void RequireOnGrid(double xFirst, double xLast, double yFirst, double yLast, int n,
                   std::string_view name, const SelectionRectangle& drawn);

}  // namespace tower
