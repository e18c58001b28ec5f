/*
 * Measures the whole-cell shift between two equally sized height grids by phase correlation.
 * measure() removes each image's least-squares plane and applies a Hann window. It transforms both
 * with FFTW and keeps only the phase of their cross-power spectrum, weighted by a Gaussian
 * low-pass. The inverse transform peaks at the shift, which is wrapped to signed steps and, when
 * the grid leaves room, refined by a sum-of-squared-differences search on the levelled images. A
 * Transforms object holds the plans, buffers and weights for one grid side and is reused until the
 * side changes.
 */
#include "drift/image_shift.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/error.h"

namespace tower {

// Plans and buffers for one grid side. FFTW's arrays are its own (aligned).
struct ShiftMeter::Transforms {
    int n = 0;
    int half = 0;  // N / 2 + 1 complex values per row of a real transform
    double* real = nullptr;
    fftw_complex* first = nullptr;
    fftw_complex* second = nullptr;
    fftw_plan forward1 = nullptr, forward2 = nullptr, backward = nullptr;
    std::vector<double> window;
    std::vector<double> levelled1, levelled2;  // the images without their planes
    std::vector<double> weight;                // W of each stored frequency
    double weightSum = 0;                      // over the whole spectrum, both halves

    explicit Transforms(int side) : n(side), half(side / 2 + 1) {
        const std::size_t cells = static_cast<std::size_t>(n) * n;
        const std::size_t spectrum = static_cast<std::size_t>(n) * half;
        real = fftw_alloc_real(cells);
        first = fftw_alloc_complex(spectrum);
        second = fftw_alloc_complex(spectrum);
        if (!real || !first || !second) throw Error("no memory for the shift measurement");
        forward1 = fftw_plan_dft_r2c_2d(n, n, real, first, FFTW_ESTIMATE);
        forward2 = fftw_plan_dft_r2c_2d(n, n, real, second, FFTW_ESTIMATE);
        backward = fftw_plan_dft_c2r_2d(n, n, second, real, FFTW_ESTIMATE);
        window.resize(static_cast<std::size_t>(n));
        // Hann window: 0 at i = 0 and 1 at i = n/2, so the periodic edges the transform assumes
        // meet at zero instead of a step.
        for (int i = 0; i < n; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
        // The real transform stores frequencies j = 0 .. N/2 of the second
        // index; the others are their mirror images and count twice.
        constexpr double f0 = 0.1;
        weight.resize(spectrum);
        for (int i = 0; i < n; ++i) {
            // An index above n/2 stands for a negative frequency: for n = 256, i = 250 is -6/256.
            const double fi = (i <= n / 2 ? i : i - n) / static_cast<double>(n);
            for (int j = 0; j < half; ++j) {
                const double fj = j / static_cast<double>(n);
                // Gaussian low-pass with f0 = 0.1 cycles per cell: at |f| = 0.1 the weight is
                // e^-1, about 0.37.
                const double w = std::exp(-(fi * fi + fj * fj) / (f0 * f0));
                weight[static_cast<std::size_t>(i) * half + j] = w;
                // Column j = 0, and j = n/2 when n is even, has no separate mirror column, so it
                // counts once.
                weightSum += (j == 0 || 2 * j == n) ? w : 2 * w;
            }
        }
    }
    ~Transforms() {
        fftw_destroy_plan(forward1);
        fftw_destroy_plan(forward2);
        fftw_destroy_plan(backward);
        fftw_free(real);
        fftw_free(first);
        fftw_free(second);
    }

    // The image without its least-squares plane, windowed, into `real`. On a
    // whole grid x and y are uncorrelated, so each slope is its own
    // regression.
    void prepare(const HeightMatrix& image, std::vector<double>& levelled) {
        levelled.resize(static_cast<std::size_t>(n) * n);
        // Centred coordinates make the sums of x - centre and y - centre zero, so the mean and the
        // two slopes separate.
        const double centre = (n - 1) / 2.0;
        double sum = 0, sumX = 0, sumY = 0, spread = 0;
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                const double z = image(x, y);
                sum += z;
                sumX += (x - centre) * z;
                sumY += (y - centre) * z;
            }
            spread += (x - centre) * (x - centre);
        }
        const double cells = static_cast<double>(n) * n;
        const double mean = sum / cells;
        // Each x value occurs n times, so the spread over all cells is spread * n; for n = 3 that
        // is 2 * 3 = 6.
        const double slopeX = sumX / (spread * n), slopeY = sumY / (spread * n);
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                const double z = image(x, y) - mean - slopeX * (x - centre) - slopeY * (y - centre);
                levelled[static_cast<std::size_t>(x) * n + y] = z;
                // levelled keeps the unwindowed values for refine(); real gets the windowed copy
                // for the transform.
                real[static_cast<std::size_t>(x) * n + y] = z * window[x] * window[y];
            }
        }
    }
};

ShiftMeter::ShiftMeter() = default;
ShiftMeter::~ShiftMeter() = default;

ImageShift ShiftMeter::measure(const HeightMatrix& firstImage, const HeightMatrix& secondImage) {
    const int n = firstImage.size();
    if (n < 2 || secondImage.size() != n) {
        throw Error("a shift is measured between two images of the same size, at least 2 x 2 (" +
                    std::to_string(n) + " and " + std::to_string(secondImage.size()) + ")");
    }
    // Plans and weights are rebuilt only when the side changes; unique_ptr frees the old
    // Transforms.
    if (!t_ || t_->n != n) t_ = std::make_unique<Transforms>(n);
    Transforms& t = *t_;
    // Both prepare() calls write the one `real` buffer, so each forward transform must run before
    // the next prepare() overwrites it.
    t.prepare(firstImage, t.levelled1);
    fftw_execute(t.forward1);
    t.prepare(secondImage, t.levelled2);
    fftw_execute(t.forward2);

    // The cross-power spectrum, in place of the second spectrum. A magnitude
    // this far below the largest is rounding noise, not a phase.
    const std::size_t spectrum = static_cast<std::size_t>(n) * t.half;
    double largest = 0;
    for (std::size_t k = 0; k < spectrum; ++k) {
        const std::complex<double> a(t.first[k][0], t.first[k][1]);
        const std::complex<double> b(t.second[k][0], t.second[k][1]);
        // b times conj(a) carries the phase of the shift from the first image to the second.
        const std::complex<double> cross = b * std::conj(a);
        t.second[k][0] = cross.real();
        t.second[k][1] = cross.imag();
        largest = std::max(largest, std::abs(cross));
    }
    const double floor = largest * 1e-12;
    for (std::size_t k = 0; k < spectrum; ++k) {
        const double magnitude = std::hypot(t.second[k][0], t.second[k][1]);
        // Dividing by the magnitude keeps only the phase; the weight then damps high frequencies.
        const double scale = magnitude > floor ? t.weight[k] / magnitude : 0;
        t.second[k][0] *= scale;
        t.second[k][1] *= scale;
    }
    fftw_execute(t.backward);

    std::size_t peak = 0;
    const std::size_t cells = static_cast<std::size_t>(n) * n;
    for (std::size_t k = 1; k < cells; ++k) {
        if (t.real[k] > t.real[peak]) peak = k;
    }
    // Storage is x-major (k = x * n + y), matching the layout prepare() wrote.
    const int px = static_cast<int>(peak / n), py = static_cast<int>(peak % n);
    ImageShift shift;
    // A peak past n/2 is a negative shift: for n = 256, px = 250 gives dx = -6.
    shift.dx = px > n / 2 ? px - n : px;
    shift.dy = py > n / 2 ? py - n : py;
    // FFTW's inverse is unnormalised, so a perfect phase match sums every weight to weightSum,
    // giving a confidence of 1.
    shift.confidence = std::clamp(t.real[peak] / t.weightSum, 0.0, 1.0);
    if (shift.confidence > 0) refine(t, shift);
    return shift;
}

void ShiftMeter::refine(const Transforms& t, ImageShift& shift) {
    constexpr int reach = 3;
    const int n = t.n;
    // The margin is at least reach plus the coarse shift, so x + dx and y + dy stay within 0 ..
    // n-1; for n = 256 and a coarse shift (2, -5) it is max(32, 8) = 32.
    const int edge = std::max(n / 8, std::max(std::abs(shift.dx), std::abs(shift.dy)) + reach);
    // With no interior left, the coarse peak stands.
    if (2 * edge >= n) return;
    double best = std::numeric_limits<double>::infinity();
    ImageShift found = shift;
    for (int dx = shift.dx - reach; dx <= shift.dx + reach; ++dx) {
        for (int dy = shift.dy - reach; dy <= shift.dy + reach; ++dy) {
            double sum = 0;
            for (int x = edge; x < n - edge; ++x) {
                const double* a = &t.levelled1[static_cast<std::size_t>(x) * n];
                const double* b = &t.levelled2[static_cast<std::size_t>(x + dx) * n + dy];
                for (int y = edge; y < n - edge; ++y) sum += (b[y] - a[y]) * (b[y] - a[y]);
            }
            // Strict < keeps the first minimum in scan order (dx, then dy) on ties.
            if (sum < best) {
                best = sum;
                found.dx = dx;
                found.dy = dy;
            }
        }
    }
    shift.dx = found.dx;
    shift.dy = found.dy;
}

std::string ShiftText(const ImageShift& shift, std::string_view minus) {
    auto step = [&](int d) {
        // Zero gets no sign: (3, -2) with minus "-" becomes "(+3, -2)", and (0, 4) becomes "(0,
        // +4)".
        const std::string digits = std::to_string(d < 0 ? -d : d);
        return d > 0 ? "+" + digits : d < 0 ? std::string(minus) + digits : digits;
    };
    return "(" + step(shift.dx) + ", " + step(shift.dy) + ")";
}

}  // namespace tower
