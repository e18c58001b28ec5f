#include "levelling/plane_matrix.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "core/vectorize.h"

namespace tower {

namespace {

// roundHalfEven(v) for |v| < 2^31 as a 32-bit integer, without branches.
// v + 1.5*2^52 lies in [2^52, 2^53), where doubles are the whole numbers, so
// the addition rounds v to the nearest whole number, halves to the even one
// (1.5*2^52 is even), and the low 32 bits of the sum's significand hold that
// number in two's complement.
int32_t RoundedToInt32(double v) {
    static_assert(std::numeric_limits<double>::is_iec559);
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(v + kShift)));
}

}  // namespace

void BuildPlaneMatrix(const PlaneCoefficients& plane, int n, PlaneMatrix& out) {
    assert(n >= 0);
    out.resizeForOverwrite(n);
    // P2*y is the same in every column.
    std::vector<double> p2y(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) p2y[y] = plane.p2 * static_cast<double>(y);
    // out(x, y) = roundHalfEven((P0 - P1*x) - P2*y).
    for (int x = 0; x < n; ++x) {
        int32_t* column = out.column(x).data();
        const double p0x = plane.p0 - plane.p1 * static_cast<double>(x);
        // A column's heights rise or fall steadily with y (P2*y does, and so
        // does p0x less it, each rounding included): when both ends lie
        // within the range, every height between does, and none is checked.
        if (std::fabs(p0x - p2y[0]) < 2e9 && std::fabs(p0x - p2y[n - 1]) < 2e9) {
            TOWER_INDEPENDENT_ITERATIONS
            for (int y = 0; y < n; ++y) column[y] = RoundedToInt32(p0x - p2y[y]);
            continue;
        }
        for (int y = 0; y < n; ++y) {
            const double height = p0x - p2y[y];
            // Only a failing store pays for the message naming the point.
            if (std::fabs(height) < 2e9) {
                column[y] = RoundedToInt32(height);
            } else {
                column[y] = toInt32(height, "base plane height at x = " + std::to_string(x) +
                                                ", y = " + std::to_string(y));
            }
        }
    }
}

}  // namespace tower
