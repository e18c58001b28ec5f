#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/grid.h"

namespace tower {

// How far the sample moved from one image of a series to the next, in whole
// grid steps: what lies at (x, y) on the first image lies at (x + dx, y + dy)
// on the second.
struct ImageShift {
    int dx = 0;
    int dy = 0;
    // The height of the correlation peak, from 0 (nothing in common) to 1
    // (the second image is the first moved around the grid's edges).
    double confidence = 0;
};

// Below this confidence a measured shift is not trusted: the two images
// share too little (a frame of noise, a surface that changed). Consecutive
// frames of a real high-speed movie reach 0.16 to 0.32; a frame against a
// lost-tip frame or noise about 0.09.
inline constexpr double kLowShiftConfidence = 0.12;

// Measures the shift between two N x N images by phase correlation over the
// whole grid:
//   1. each image loses its least-squares plane (a tilt would otherwise
//      dominate) and is multiplied by a Hann window w(x) w(y),
//      w(i) = 1/2 - 1/2 cos(2 pi i / N), so its edges do not correlate;
//   2. F1, F2 are their discrete Fourier transforms; the cross-power
//      spectrum R = F2 conj(F1) / |F2 conj(F1)| keeps only the phase
//      (frequencies where both vanish count 0);
//   3. R is weighted by W(f) = exp(-|f|^2 / f0^2), f in cycles per grid step
//      and f0 = 0.1: the finest detail of a real scan is noise whose phases
//      would bury the peak (the same as smoothing the correlation by a
//      Gaussian of about 2 steps);
//   4. r = inverse transform of W R divided by the sum of W over all
//      frequencies; a pure shift (dx, dy) makes r peak with height 1 at
//      (dx mod N, dy mod N).
// The highest value of r gives the shift (indices above N/2 are negative
// shifts) and is the confidence. The peak of a sample that also grows, under
// a waviness, can lie a step or two off, so the shift is then refined: of the
// shifts within 3 steps of the peak, the one whose mean squared difference
// between the two plane-free images (over the points both hold, at least
// N/8 from the edges) is least. Buffers and transform plans are kept for the
// next pair of the same size.
class ShiftMeter {
public:
    ShiftMeter();
    ~ShiftMeter();
    ShiftMeter(const ShiftMeter&) = delete;
    ShiftMeter& operator=(const ShiftMeter&) = delete;

    // Both images must be N x N with N >= 2, else an Error.
    ImageShift measure(const HeightMatrix& first, const HeightMatrix& second);

private:
    struct Transforms;
    static void refine(const Transforms& t, ImageShift& shift);
    std::unique_ptr<Transforms> t_;
};

// "(+3, -1)": the shift with its signs, zero as "0"; `minus` is the sign of
// negative steps (a window may show a typographic minus).
std::string ShiftText(const ImageShift& shift, std::string_view minus = "-");

}  // namespace tower
