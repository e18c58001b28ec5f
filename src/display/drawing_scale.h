#pragma once

#include <algorithm>
#include <cmath>

#include "core/rounding.h"

namespace tower::drawing {

// Pixels per grid step when indices 0 .. n-1 span `extent` pixels. A grid of
// fewer than two points has no span: everything sits at the origin.
inline double PixelStep(double extent, int n) {
    return n >= 2 ? extent / (n - 1) : 0;
}

// How many grid steps a map's thinned drawing spans with each of its own
// steps, so that it lands on the canvas's pixels as it would with one grid
// step a pixel: 1 while a grid step takes a pixel or more, else the whole
// number of grid steps nearest one pixel. Its dots grow by the same factor.
inline int GridStepsPerPixel(double canvasExtent, double resolution, int n) {
    const double pixelsPerStep = PixelStep(canvasExtent, n) * resolution;
    if (!(pixelsPerStep > 0) || pixelsPerStep >= 1) return 1;
    return static_cast<int>(std::min(std::lround(1 / pixelsPerStep), 1L << 20));
}

// The factor 255 / (max - min) that maps heights to the colour scale. A range
// of zero width has no scale; 0 makes every height black.
inline double ColourFactor(double max, double min) {
    return max == min ? 0 : 255 / (max - min);
}

// Calls f(i) for each grid index i in 0 .. n-1 that a loop from `from` to
// `to` in steps of 1 reaches, each value rounded half to even. Runs no turn
// when from > to. The steps before index 0 are skipped in one go (whole steps,
// so the fraction is kept), and the loop ends past index n-1: a rectangle far
// outside the grid costs nothing, and no corner, however large, makes it run on.
template <class F>
void ForEachIndex(double from, double to, int n, F f) {
    if (!std::isfinite(from) || !std::isfinite(to) || from > to || n <= 0) return;
    double value = from < -1 ? from + (std::floor(-from) - 1) : from;
    for (int turn = 0; value <= to && turn <= n + 1; ++turn, value += 1) {
        const double index = roundHalfEven(value);
        if (index < 0) continue;
        if (index > n - 1) break;
        f(static_cast<int>(index));
    }
}

}  // namespace tower::drawing
