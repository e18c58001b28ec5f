#include "levelling/weight_masks.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace tower {

double LineRowFromCanvas(double startY, int n, double drawableHeight) {
    assert(drawableHeight > 0);
    return (startY * n) / drawableHeight;
}

void BuildLineWeight(const LineRows& rows, int n, WeightMatrix& weight) {
    weight.resizeForOverwrite(n);
    if (n == 0) return;
    // w(x, y) = 1 where L1 < y < L2 or L3 < y < L4, else 0. The mask does not
    // depend on x: build column 0, copy it to the others.
    auto first = weight.column(0);
    for (int y = 0; y < n; ++y) {
        const bool inBand = (rows[0] < y && y < rows[1]) || (rows[2] < y && y < rows[3]);
        first[y] = inBand ? 1 : 0;
    }
    for (int x = 1; x < n; ++x) std::ranges::copy(first, weight.column(x).begin());
}

void BuildLowAreaWeight(const SelectionRectangle& first, const SelectionRectangle& second, int n,
                        WeightMatrix& weight) {
    weight.resizeForOverwrite(n);
    const CornerPair a = CornersOf(first);
    const CornerPair b = CornersOf(second);
    // A column is all 0 or the rows of the rectangle that decides it: the
    // column of each rectangle is built once and copied.
    std::vector<int16_t> ofA(static_cast<std::size_t>(n)), ofB(static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y) {
        ofA[y] = (a.ya < y && y < a.yb) ? 1 : 0;
        ofB[y] = (b.ya < y && y < b.yb) ? 1 : 0;
    }
    for (int x = 0; x < n; ++x) {
        auto column = weight.column(x);
        if (a.xa < x && x < a.xb) {
            std::ranges::copy(ofA, column.begin());
        } else if (b.xa < x && x < b.xb) {
            std::ranges::copy(ofB, column.begin());
        } else {
            std::ranges::fill(column, 0);
        }
    }
}

}  // namespace tower
