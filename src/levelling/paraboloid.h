#pragma once

#include <optional>

#include "core/coefficients.h"
#include "core/grid.h"

namespace tower {

// Weighted least-squares fit of z ~ A*x^2 + B*y^2 + Cx*x + Cy*y + E, returned in
// vertex form z = A*(x - X0)^2 + B*(y - Y0)^2 + C. Thirteen moments of x and y
// and five height moments over the grid (x outer, y inner), a 5 x 5 normal
// system solved by SolveLinearSystem. Powers of x and y are products of whole
// numbers, exact in doubles; the moment sums are exact while they stay below
// 2^53 (grids up to about 590 points wide) and are otherwise rounded in grid
// order. When A (or B) is exactly 0, X0 (Y0) is 0 and the linear term along
// that axis is dropped.
//
// This is the fast form of reference::FitParaboloid (levelling/
// reference_levelling.h), with the same coefficients bit for bit: the sums
// of whole numbers gathered per column in integers, points of weight 0
// skipped, and the other sums advanced two at a time in the lanes of one
// register. The plain form takes 7 to 9 times a one-sum pass over the grid;
// this one stays within the 3 times asked of it.
//
// The fit needs weight on at least three different rows and three different
// columns; with fewer, or when the solver meets a zero row, an Error saying
// that the paraboloid over the reference lines cannot be fitted.
ParaboloidCoefficients FitParaboloid(const HeightMatrix& heights, const WeightMatrix& weights);

// The sums of a paraboloid fit: m_pq = sum of w * x^p * y^q and
// h_pq = sum of w * z * x^p * y^q over the grid.
struct ParaboloidSums {
    double m40, m22, m30, m21, m20, m04, m12, m03, m02, m11, m10, m01, m00;
    double h20, h02, h10, h01, h00;
};

// The normal system of the fit,
//   | m40 m22 m30 m21 m20 |   | A  |   | h20 |
//   | m22 m04 m12 m03 m02 |   | B  |   | h02 |
//   | m30 m12 m20 m11 m10 | * | Cx | = | h10 |
//   | m21 m03 m11 m02 m01 |   | Cy |   | h01 |
//   | m20 m02 m10 m01 m00 |   | E  |   | h00 |
// solved by SolveLinearSystem and put in vertex form: X0 = -Cx / (2A) (0 when
// A is 0), Y0 = -Cy / (2B) (0 when B is 0), C = E - (A*X0^2 + B*Y0^2).
// Nothing when the system is singular.
std::optional<ParaboloidCoefficients> SolveParaboloidSums(const ParaboloidSums& sums);

// Derivative factors of the fitted surface in height per unit of length:
// gx = (A*N / scanSize)*2, gy = (B*N / scanSize)*2. A scan size that is not a
// positive finite number is an Error.
struct SlopeFactors {
    double gx = 0;
    double gy = 0;
};
SlopeFactors SlopeFactorsOf(const ParaboloidCoefficients& p, int n, double scanSize);

// The whole flattening after the fit. The model is
//   model(x, y) = A*(x - X0)^2 + B*(y - Y0)^2 (without C),
// lowered by r = min over (x, y) of tilted(x, y) - model(x, y), starting from
// 10000, while r < 0 (never raised); then
//   flattened(x, y) = SlopeCosine(x, y) * (tilted(x, y) - model(x, y)),
//   SlopeCosine = 1 / sqrt(((x - X0)*gx)^2 + ((y - Y0)*gy)^2 + 1):
// the height above the surface along the vertical, tilted onto the surface's
// normal. Returns FindExtremes of `flattened`. The passes are merged (each
// lowering is applied in the pass that measures the next residual, and the
// correction is done alongside) and the model is never held as a whole grid,
// but it is built and lowered one addition at a time, so every value is bit
// for bit what the separate passes give (reference::FlattenInSeparatePasses,
// which take 1.7 to 3 times as long). `flattened` is a caller buffer, reset
// to the data's size.
Extremes LowerAndFlatten(const HeightMatrix& tilted, const ParaboloidCoefficients& p,
                         double scanSize, HeightMatrix& flattened);

}  // namespace tower
