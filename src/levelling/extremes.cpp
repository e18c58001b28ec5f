#include "levelling/extremes.h"

#include <cmath>

#include "levelling/extremes_tracker.h"

namespace tower {

Extremes FindExtremes(const HeightMatrix& grid) {
    ExtremesTracker t;
    for (double v : grid.values()) t.visit(v);  // storage order is x outer, y inner
    return t.result();
}

Extremes LiftToNonNegative(HeightMatrix& grid, Extremes current) {
    while (current.minimum < 0) {
        const double lift = std::fabs(static_cast<double>(current.minimum));
        ExtremesTracker t;
        for (double& v : grid.values()) {
            v = v + lift;
            t.visit(v);
        }
        current = t.result();
    }
    return current;
}

Extremes LiftToNonNegative(HeightMatrix& grid) {
    return LiftToNonNegative(grid, FindExtremes(grid));
}

}  // namespace tower
