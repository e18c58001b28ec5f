#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/grid.h"

namespace tower {

// Sums over one column of weights w(y), y in [yFirst, yLast]:
//   w = sum w(y),  wy = sum w(y)*y,  wyy = sum w(y)*y*y.
// Whole numbers, exact in 64-bit integers, so the fits add them per column in
// any order and still match a point-by-point double sum bit for bit.
struct ColumnWeights {
    int64_t w = 0, wy = 0, wyy = 0;
    bool allZero = true;     // the column adds nothing
    bool allUnit = true;     // every weight is 1
    bool zeroOrUnit = true;  // every weight is 0 or 1
};

// The rows y in [first, end) of one column.
struct RowRun {
    int first, end;
};

inline ColumnWeights WeightsOfColumn(const int16_t* w, int yFirst, int yLast) {
    ColumnWeights c;
    for (int y = yFirst; y <= yLast; ++y) {
        const int64_t wy = w[y];
        c.w += wy;
        c.wy += wy * y;
        c.wyy += wy * y * y;
        c.allZero = c.allZero && wy == 0;
        c.allUnit = c.allUnit && wy == 1;
        c.zeroOrUnit = c.zeroOrUnit && (wy == 0 || wy == 1);
    }
    return c;
}

// The six whole-number sums of a fit, column by column from the columns'
// weight sums: w = sum w, x = sum x*w, y = sum y*w, xx = sum x*x*w,
// yy = sum y*y*w, xy = sum x*y*w. Exact while they stay below 2^63.
struct WeightMoments {
    int64_t w = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;

    void addColumn(int column, const ColumnWeights& c) {
        const int64_t xi = column;
        w += c.w;
        x += xi * c.w;
        y += c.wy;
        xx += xi * xi * c.w;
        yy += c.wyy;
        xy += xi * c.wy;
    }
};

// The sums of a column whose weights are all 1.
inline ColumnWeights UnitWeights(int yFirst, int yLast) {
    ColumnWeights c;
    for (int64_t y = yFirst; y <= yLast; ++y) {
        c.w += 1;
        c.wy += y;
        c.wyy += y * y;
        c.allZero = false;
    }
    return c;
}

// The sums of a mask's columns taken in turn, and the runs of rows of weight
// 1 of a column that holds only 0 and 1. A mask repeats the same column many
// times, so both are worked out again only when a column differs from the
// one before.
class MaskColumnWeights {
public:
    explicit MaskColumnWeights(const WeightMatrix& mask) : mask_(mask) {}

    const ColumnWeights& of(int x) {
        const int n = mask_.size();
        const int16_t* w = mask_.column(x).data();
        changed_ = last_ == nullptr || std::memcmp(w, last_, sizeof(int16_t) * n) != 0;
        if (changed_) {
            sums_ = WeightsOfColumn(w, 0, n - 1);
            runs_.clear();
            if (sums_.zeroOrUnit) {
                for (int y = 0; y < n; ++y) {
                    if (w[y] == 0) continue;
                    if (runs_.empty() || runs_.back().end != y) runs_.push_back({y, y});
                    runs_.back().end = y + 1;
                }
            }
        }
        last_ = w;
        return sums_;
    }
    // Whether the column last asked for differed from the one before it.
    bool changed() const { return changed_; }
    // The runs of weight 1 of that column, in order, when its weights are
    // all 0 or 1 (else none).
    std::span<const RowRun> unitRuns() const { return runs_; }

private:
    const WeightMatrix& mask_;
    const int16_t* last_ = nullptr;
    ColumnWeights sums_;
    std::vector<RowRun> runs_;
    bool changed_ = false;
};

}  // namespace tower
