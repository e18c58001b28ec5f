#pragma once

#include "core/coefficients.h"
#include "core/rounding.h"

namespace tower {

// FindExtremes one value at a time, for passes that compute a grid and its
// extremes together.
//
// The stated rule compares each value unrounded with the whole number stored
// so far and stores it rounded half to even, starting from -1000000 and
// 10000000. Rounding is monotonic, so that ends with exactly the rounded
// largest (smallest) value, or the starting value when no value passes it;
// and a value rounding outside 32 bits is met by the rule exactly when the
// largest (smallest) value rounds outside. Tracking the unrounded extremes
// and rounding once at the end gives the same result, and the same errors.
struct ExtremesTracker {
    double maximum = -1000000;
    double minimum = 10000000;

    void visit(double v) {
        if (v > maximum) maximum = v;
        if (v < minimum) minimum = v;
    }
    Extremes result() const {
        return {toInt32(maximum, "Largest height of the grid"),
                toInt32(minimum, "Smallest height of the grid")};
    }
};

}  // namespace tower
