#pragma once

#include "core/grid.h"
#include "core/line_rows.h"
#include "core/selection_rectangle.h"

namespace tower {

// The grid row of a line placed at canvas height `startY` on a canvas whose
// drawable height is `drawableHeight` pixels: (startY * n) / drawableHeight.
double LineRowFromCanvas(double startY, int n, double drawableHeight);

// Fills `weight` (reset to n x n, its allocation reused) with the line weight:
// 1 where L1 < y < L2 or L3 < y < L4, else 0, the same in every column. All
// comparisons are strict, so a row lying exactly on a line is not weighted; a
// band whose second line lies above its first is empty.
void BuildLineWeight(const LineRows& rows, int n, WeightMatrix& weight);

// Fills `weight` (reset to n x n) with the low-area weight of two rectangles.
// Only corners 0 and 3 are read, unscaled canvas pixels compared with grid
// indices. The first rectangle whose strict column range x1 < x < x2 holds x
// decides the whole column: 1 where y1 < y < y2 of that rectangle, else 0.
// A rectangle drawn right to left or bottom to top weights nothing.
void BuildLowAreaWeight(const SelectionRectangle& first, const SelectionRectangle& second, int n,
                        WeightMatrix& weight);

}  // namespace tower
