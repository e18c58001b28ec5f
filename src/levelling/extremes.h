#pragma once

#include "core/coefficients.h"
#include "core/grid.h"

namespace tower {

// The grid's maximum and minimum rounded half to even, as the drawings' contrast
// range. The running values start at -1000000 and 10000000 and each visited
// value is compared unrounded with the stored whole number, so a grid lying
// wholly below -1000000 reports that as its maximum (and likewise for the
// minimum). A value that rounds outside 32 bits is an Error. The plain form
// is reference::FindExtremes; this one gives the same result.
Extremes FindExtremes(const HeightMatrix& grid);

// Lifts `grid` to non-negative values: while its rounded minimum is negative,
// adds |minimum| to every point. `current` must be FindExtremes(grid). Because
// the minimum is rounded, the smallest value afterwards lies in [-0.5, 0.5),
// and a grid whose smallest value is -0.5 or more is left alone. Returns the
// extremes of the last pass, found in the same pass as the addition.
Extremes LiftToNonNegative(HeightMatrix& grid, Extremes current);

}  // namespace tower
