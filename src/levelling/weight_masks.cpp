#include "levelling/weight_masks.h"

#include <algorithm>
#include <cassert>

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
    for (int x = 0; x < n; ++x) {
        const CornerPair* decides = nullptr;
        if (a.xa < x && x < a.xb) {
            decides = &a;
        } else if (b.xa < x && x < b.xb) {
            decides = &b;
        }
        auto column = weight.column(x);
        if (decides == nullptr) {
            std::ranges::fill(column, 0);
            continue;
        }
        for (int y = 0; y < n; ++y) column[y] = (decides->ya < y && y < decides->yb) ? 1 : 0;
    }
}

}  // namespace tower
