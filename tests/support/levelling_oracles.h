#pragma once

// The flattening after the paraboloid fit as separate plain passes, the way
// it reads: build the model, lower it while a residual is negative, correct
// for the slope. The program merges these passes; these are what it is
// checked against, value for value.

#include "core/coefficients.h"
#include "core/grid.h"
#include "levelling/paraboloid.h"

namespace tower::test {

// The extremes rule as stated: compare unrounded, store rounded half to even,
// starting from -1000000 and 10000000, x outer and y inner.
Extremes LiteralExtremes(const HeightMatrix& g);

// model(x, y) = A*(x - X0)^2 + B*(y - Y0)^2 (without C); `model` becomes n x n.
void BuildParaboloidModel(const ParaboloidCoefficients& p, int n, HeightMatrix& model);

// The smallest data(x, y) - model(x, y), starting from 10000, x outer and
// y inner: the first of equal differences (a +0 or a -0) is kept.
double MinResidual(const HeightMatrix& data, const HeightMatrix& model);

// Adds r to every point of the model (one lowering).
void LowerModel(HeightMatrix& model, double r);

// flattened(x, y) = (1 / sqrt(((x - X0)*gx)^2 + ((y - Y0)*gy)^2 + 1)) *
// (data(x, y) - model(x, y)); `flattened` becomes the data's size.
void CorrectForSlope(const HeightMatrix& data, const HeightMatrix& model,
                     const ParaboloidCoefficients& p, SlopeFactors g, HeightMatrix& flattened);

// The four above in order, lowering until no residual is negative; returns
// LiteralExtremes of `flattened`.
Extremes FlattenInSeparatePasses(const HeightMatrix& tilted, const ParaboloidCoefficients& p,
                                 double scanSize, HeightMatrix& model, HeightMatrix& flattened);

}  // namespace tower::test
