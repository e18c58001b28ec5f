#pragma once

#include <cmath>
#include <string>

#include "core/error.h"
#include "core/number_text.h"

namespace tower {

// The scan size (the image's side in Å) divides the slopes that become
// angles and slope factors: zero, negative or non-finite values would make
// them meaningless, and are an Error.
inline void RequireScanSize(double scanSize) {
    if (!(std::isfinite(scanSize) && scanSize > 0)) {
        throw Error("The scan size " + NumberText(scanSize) + " is not a positive number");
    }
}

}  // namespace tower
