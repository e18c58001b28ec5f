#pragma once

#include "core/grid.h"
#include "core/selection_rectangle.h"

namespace tower::test {

inline SelectionRectangle Rect(double x0, double y0, double x1, double y1) {
    SelectionRectangle r;
    r.corner[0] = {x0, y0};
    r.corner[1] = {-7, -7};  // never read
    r.corner[2] = {1e9, 1e9};
    r.corner[3] = {x1, y1};
    return r;
}

// A box-shaped tower `height` above a flat base at `base`, over the points
// x in [xFirst, xLast], y in [yFirst, yLast]; the base plane grid holds `base`.
struct BoxTower {
    HeightMatrix flattened;
    PlaneMatrix basePlane;
    BoxTower(int n, int base, double height, int xFirst, int xLast, int yFirst, int yLast)
        : flattened(n, base), basePlane(n, base) {
        for (int x = xFirst; x <= xLast; ++x) {
            for (int y = yFirst; y <= yLast; ++y) flattened(x, y) += height;
        }
    }
};

}  // namespace tower::test
