/*
 * Formats corners 0 and 3 of a selection for messages, and throws an Error, naming the area and
 * the grid's side, when an index range leaves the n x n grid.
 */
#include "measure/rectangle_on_grid.h"

#include <string>

#include "core/error.h"
#include "core/number_text.h"

namespace tower {

std::string RectangleText(const SelectionRectangle& r) {
    const CornerPair c = CornersOf(r);
    return "(" + NumberText(c.xa) + ", " + NumberText(c.ya) + ")-(" + NumberText(c.xb) + ", " +
           NumberText(c.yb) + ")";
}

void RequireOnGrid(double xFirst, double xLast, double yFirst, double yLast, int n,
                   std::string_view name, const SelectionRectangle& drawn) {
    const double last = n - 1;
    // Only each first index is compared with 0 and each last index with n - 1.
    const bool inside = xFirst >= 0 && xLast <= last && yFirst >= 0 && yLast <= last;
    if (!inside) {
        const std::string side = std::to_string(n);
        throw Error(std::string(name) + " " + RectangleText(drawn) + " reaches outside the " +
                    side + " x " + side + " grid");
    }
}

}  // namespace tower
