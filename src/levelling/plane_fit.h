#pragma once

#include <string_view>

#include "core/coefficients.h"
#include "core/grid.h"

namespace tower {

// Weighted least-squares plane z ~ a + b*x + c*y through `heights`, returned
// as (P0, P1, P2) = (a, -b, -c): the slopes with reversed sign, so the plane's
// height at (x, y) is P0 - P1*x - P2*y. Nine sums over the grid (x outer,
// y inner) solved in closed form by determinants.
//
// The plain form is reference::FitPlane (levelling/reference_levelling.h);
// this one gives the same coefficients bit for bit. Points of weight 0 are
// skipped: they add exact zeros to every sum for finite heights, and a
// non-finite height outside the weighted area cannot spoil the fit. When the weighted points lie on one straight line (or there are none)
// the determinant is 0 and the plane is undefined: an Error saying that the
// `what` ("tilt plane over the reference lines", ...) cannot be fitted.
PlaneCoefficients FitPlane(const HeightMatrix& heights, const WeightMatrix& weights,
                           std::string_view what);

// FitPlane with weight 1 on xFirst..xLast by yFirst..yLast (inclusive, inside
// the grid) and 0 elsewhere, without building the mask: the same sums in the
// same order, so the same coefficients bit for bit.
PlaneCoefficients FitPlaneInRectangle(const HeightMatrix& heights, int xFirst, int xLast,
                                      int yFirst, int yLast, std::string_view what);

}  // namespace tower
