#pragma once

#include <cstring>

namespace tower {

// Two doubles side by side, as one register holds them. Each lane is a value
// of its own: a sum held in a lane is added to point by point in grid order
// exactly as a lone double would be, so two sums advance with one addition,
// and (a > b ? a : b) takes the larger in each lane.
typedef double DoublePair __attribute__((vector_size(16)));

// values[0] and values[1], with no alignment needed.
inline DoublePair LoadPair(const double* values) {
    DoublePair p;
    std::memcpy(&p, values, sizeof p);
    return p;
}

}  // namespace tower
