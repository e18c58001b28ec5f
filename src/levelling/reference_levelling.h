#pragma once

// The levelling sums and passes in their plain form: one running double per
// quantity, x in the outer loop and y in the inner one, every term written
// out as the formula reads. They are the definition. The program runs faster
// forms of some of them where a speed goal needs it (FitPlane, FitParaboloid,
// LowerAndFlatten, FindExtremes), and each of those must give these results
// to the last bit; the tests hold them to it.

#include "core/coefficients.h"
#include "core/grid.h"
#include "levelling/paraboloid.h"

namespace tower::reference {

// The extremes, rounded half to even and stored as whole numbers: a value
// above the stored maximum (compared unrounded) replaces it, rounded; likewise
// for the minimum. Start at -1000000 and 10000000.
Extremes FindExtremes(const HeightMatrix& g);

// The plane z ~ a + b*x + c*y by weighted least squares, from the nine sums
//   Sw, Sx, Sy, Sxx, Syy, Sxy over w * (1, x, y, x^2, y^2, x*y) and
//   Sz, Sxz, Syz over w * z * (1, x, y),
// solved by determinants: with
//   D = -Sw*Sxx*Syy + Sw*Sxy^2 + Syy*Sx^2 - 2*Sx*Sy*Sxy + Sxx*Sy^2,
//   P0 = -(Syy*Sxx*Sz - Sxy^2*Sz - Syy*Sx*Sxz + Sxy*Sy*Sxz + Sxy*Sx*Syz - Sxx*Sy*Syz) / D,
//   P1 = -(Syy*Sx*Sz - Sxy*Sy*Sz - Syy*Sw*Sxz + Sy^2*Sxz + Sxy*Sw*Syz - Sx*Sy*Syz) / D,
//   P2 = (Sxy*Sx*Sz - Sxx*Sy*Sz - Sxy*Sw*Sxz + Sx*Sy*Sxz + Sxx*Sw*Syz - Sx^2*Syz) / D,
// which are (a, -b, -c). No check of D: a zero D gives what the division gives.
PlaneCoefficients FitPlane(const HeightMatrix& z, const WeightMatrix& w);

// z ~ A*x^2 + B*y^2 + Cx*x + Cy*y + E by weighted least squares: the sums
// m_pq = sum of w * x^p * y^q and h_pq = sum of w * z * x^p * y^q, each
// term formed as written here, solved by SolveParaboloidSums (paraboloid.h).
// A singular system gives all coefficients 0.
ParaboloidCoefficients FitParaboloid(const HeightMatrix& z, const WeightMatrix& w);

// model(x, y) = A*(x - X0)^2 + B*(y - Y0)^2 (without C); `model` becomes n x n.
void BuildParaboloidModel(const ParaboloidCoefficients& p, int n, HeightMatrix& model);

// The smallest data(x, y) - model(x, y), starting from 10000: the first of
// equal differences (a +0 or a -0) is kept.
double MinResidual(const HeightMatrix& data, const HeightMatrix& model);

// Adds r to every point of the model (one lowering).
void LowerModel(HeightMatrix& model, double r);

// flattened(x, y) = (1 / sqrt(((x - X0)*gx)^2 + ((y - Y0)*gy)^2 + 1)) *
// (data(x, y) - model(x, y)); `flattened` becomes the data's size.
void CorrectForSlope(const HeightMatrix& data, const HeightMatrix& model,
                     const ParaboloidCoefficients& p, SlopeFactors g, HeightMatrix& flattened);

// The flattening after the paraboloid fit as separate passes: build the
// model, lower it by the smallest residual while that is negative, correct
// for the slope. Returns FindExtremes of `flattened`.
Extremes FlattenInSeparatePasses(const HeightMatrix& tilted, const ParaboloidCoefficients& p,
                                 double scanSize, HeightMatrix& model, HeightMatrix& flattened);

}  // namespace tower::reference
