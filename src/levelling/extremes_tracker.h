#pragma once

#include <cstddef>
#include <span>

#include "core/coefficients.h"
#include "core/rounding.h"
#include "levelling/double_pair.h"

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
    // round alike), so four independent running pairs, two to a register,
    // share the work and are merged at the end: the comparisons no longer
    // wait on one another.
    void visitAll(std::span<const double> values) {
        DoublePair hi0 = {maximum, maximum}, hi1 = hi0;
        DoublePair lo0 = {minimum, minimum}, lo1 = lo0;
        const std::size_t n = values.size();
        const double* v = values.data();
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const DoublePair a = LoadPair(v + i), b = LoadPair(v + i + 2);
            hi0 = a > hi0 ? a : hi0;
            hi1 = b > hi1 ? b : hi1;
            lo0 = a < lo0 ? a : lo0;
            lo1 = b < lo1 ? b : lo1;
        }
        for (double h : {hi0[0], hi0[1], hi1[0], hi1[1]}) {
            if (h > maximum) maximum = h;
        }
        for (double l : {lo0[0], lo0[1], lo1[0], lo1[1]}) {
            if (l < minimum) minimum = l;
        }
        for (; i < n; ++i) visit(v[i]);
    }

    Extremes result() const {
        return {toInt32(maximum, "Largest height of the grid"),
                toInt32(minimum, "Smallest height of the grid")};
    }
};

}  // namespace tower
