#include "levelling/extremes.h"

#include <cmath>

#include "core/vectorize.h"
#include "levelling/extremes_tracker.h"

namespace tower {

namespace {

// v(i) = v(i) + lift for the n values of one column.
TOWER_ALSO_FOR_AVX2
void AddToColumn(double* v, int n, double lift) {
    for (int i = 0; i < n; ++i) v[i] = v[i] + lift;
}

}  // namespace

Extremes FindExtremes(const HeightMatrix& grid) {
    ExtremesTracker t;
    t.visitAll(grid.values());
    return t.result();
}

Extremes LiftToNonNegative(HeightMatrix& grid, Extremes current) {
    while (current.minimum < 0) {
        // grid(x, y) = grid(x, y) + |minimum|, and the extremes of the result.
        const double lift = std::fabs(static_cast<double>(current.minimum));
        ExtremesTracker t;
        // Column by column, so that each column's extremes are read back
        // while it is still in the cache.
        for (int x = 0; x < grid.size(); ++x) {
            const auto column = grid.column(x);
            AddToColumn(column.data(), grid.size(), lift);
            t.visitAll(column);
        }
        current = t.result();
    }
    return current;
}

}  // namespace tower
