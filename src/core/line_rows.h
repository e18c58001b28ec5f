#pragma once

#include <array>

namespace tower {

// The four reference lines L1 .. L4 in grid rows (not rounded).
using LineRows = std::array<double, 4>;

}  // namespace tower
