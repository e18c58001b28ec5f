#pragma once

#include <cstddef>
#include <span>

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

    // visit() for every value. The largest and smallest values do not depend
    // on the order of the visits (a not-a-number is never taken, and +0 and -0
    // round alike), so four independent running pairs share the work and are
    // merged at the end: the comparisons no longer wait on one another.
    void visitAll(std::span<const double> values) {
        constexpr std::size_t kLanes = 4;
        double hi[kLanes], lo[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            hi[k] = maximum;
            lo[k] = minimum;
        }
        const std::size_t n = values.size();
        std::size_t i = 0;
        for (; i + kLanes <= n; i += kLanes) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                const double v = values[i + k];
                hi[k] = v > hi[k] ? v : hi[k];
                lo[k] = v < lo[k] ? v : lo[k];
            }
        }
        for (std::size_t k = 0; k < kLanes; ++k) {
            if (hi[k] > maximum) maximum = hi[k];
            if (lo[k] < minimum) minimum = lo[k];
        }
        for (; i < n; ++i) visit(values[i]);
    }

    Extremes result() const {
        return {toInt32(maximum, "Largest height of the grid"),
                toInt32(minimum, "Smallest height of the grid")};
    }
};

}  // namespace tower
