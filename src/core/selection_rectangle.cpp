/*
 * Rounds each corner coordinate from CornersOf half to even, giving whole-number corners.
 */
#include "core/selection_rectangle.h"

#include "core/rounding.h"

namespace tower {

CornerPair IndicesOf(const SelectionRectangle& r) {
    const CornerPair c = CornersOf(r);
    return {roundHalfEven(c.xa), roundHalfEven(c.ya), roundHalfEven(c.xb), roundHalfEven(c.yb)};
}

}  // namespace tower
