#pragma once

#include "core/coefficients.h"
#include "core/grid.h"

namespace tower {

// Evaluates the plane at every grid point, x and y from 0 to n-1, and stores
// it rounded half to even: out(x, y) = round(p0 - p1*x - p2*y). `out` becomes
// n x n and keeps its allocation. A height outside the 32-bit range is an
// Error naming the grid point.
void BuildPlaneMatrix(const PlaneCoefficients& plane, int n, PlaneMatrix& out);

}  // namespace tower
