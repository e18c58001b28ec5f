/*
 * Fills an n-by-n integer matrix with the base plane's heights, each rounded half to even; out is
 * resized first and every cell is overwritten, column by column.
 */
#include "display/plane_matrix.h"

#include <cassert>
#include <cmath>
#include <string>

#include "core/rounding.h"

namespace tower {

void BuildPlaneMatrix(const PlaneCoefficients& plane, int n, PlaneMatrix& out) {
    assert(n >= 0);
    out.resizeForOverwrite(n);
    for (int x = 0; x < n; ++x) {
        auto column = out.column(x);
        for (int y = 0; y < n; ++y) {
            const double height = plane.heightAt(x, y);
            // Only a failing store pays for the message naming the point.
            if (std::fabs(height) < 2e9) {
                // Below 2e9 in magnitude the rounded value fits in int32, whose limit is about
                // 2.147e9, so the plain cast needs no check.
                column[y] = static_cast<int32_t>(roundHalfEven(height));
            } else {
                column[y] = toInt32(height, "base plane height at x = " + std::to_string(x) +
                                                ", y = " + std::to_string(y));
            }
        }
    }
}

}  // namespace tower
