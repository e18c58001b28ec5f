#include "levelling/extremes.h"

#include <cmath>

#include "levelling/extremes_tracker.h"

namespace tower {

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
            for (double& v : column) v = v + lift;
            t.visitAll(column);
        }
        current = t.result();
    }
    return current;
}

}  // namespace tower
