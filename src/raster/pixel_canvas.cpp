/*
 * Rasterises points, lines and filled circles into a buffer of packed 0xffRRGGBB words, one per
 * pixel, stored row after row. Each primitive first drops non-finite input, then maps coordinates
 * to pixel indices, rounding halves up. Points and lines paint square pen blocks through stamp,
 * whose size penSize derives from the current line width. Lines are first clipped to the canvas
 * grown by a margin, then walked with Bresenham between their end pixels. Circles test each pixel
 * of their clamped bounding box against the outline and fill radii. resize keeps width_ and
 * height_ at zero for any canvas without area, so every row or column loop is empty there.
 */
#include "raster/pixel_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tower {

namespace {

// Alpha is forced to 0xff in the top byte, with red, green and blue below it; pixel() reads the
// same layout back.
uint32_t Packed(Rgb c) {
    return 0xff000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

// Index of the pixel whose span holds the coordinate (halves go up).
long PixelIndex(double coordinate) {
    // floor(c + 0.5) sends 2.5 to 3 and -0.5 to 0, but -0.6 to -1; the floor result is already
    // whole, so lround only converts it.
    return std::lround(std::floor(coordinate + 0.5));
}

// Cuts the segment to the box [lo, hi] on both axes (Liang-Barsky). Returns
// false when nothing of it lies inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double lox, double loy, double hix,
                 double hiy) {
    // The segment is (x1, y1) + t * (dx, dy) for t in [0, 1]; each edge gives a condition p * t <=
    // q, and t0 and t1 narrow to the part that meets all four.
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - lox, hix - x1, y1 - loy, hiy - y1};
    for (int e = 0; e < 4; ++e) {
        // Parallel to this edge: the whole segment lies outside it when q is negative, otherwise
        // this edge cuts nothing.
        if (p[e] == 0) {
            if (q[e] < 0) return false;
            continue;
        }
        const double t = q[e] / p[e];
        // Entering edges raise t0 and leaving edges lower t1; for example, x running from -10 to
        // 10 with lox = 0 gives t0 = 0.5.
        if (p[e] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // The far end is computed first because the near-end update overwrites x1 and y1, which both
    // formulas read.
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = x1 + t0 * dx;
    y1 = y1 + t0 * dy;
    return true;
}

}  // namespace

PixelCanvas::PixelCanvas(int width, int height, Rgb background)
    : width_(0), height_(0), background_(background) {
    // width_ and height_ start at zero so they hold defined values before resize sets them.
    resize(width, height);
}

void PixelCanvas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), Packed(background_));
}

void PixelCanvas::resize(int width, int height) {
    // A canvas without area has no size at all.
    const bool empty = width <= 0 || height <= 0;
    // For example, 5 by 0 becomes 0 by 0, so pixels_ is emptied as well.
    width_ = empty ? 0 : width;
    height_ = empty ? 0 : height;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // The buffer is refilled even when its size is unchanged, so resize always leaves a cleared
    // canvas.
    clear();
}

int PixelCanvas::penSize() const {
    // NaN fails every comparison, so the negated test catches it together with widths below 1.
    if (!(lineWidth_ >= 1)) return 1;  // also NaN
    // lround rounds halves away from zero, so 2.5 gives 3; the 4096 cap keeps k, the margins and
    // the block offsets small in int arithmetic.
    return static_cast<int>(std::min(std::lround(lineWidth_), 4096L));
}

void PixelCanvas::stamp(int i, int j, int k, uint32_t colour) {
    // The block spans i - k/2 to i - k/2 + k - 1 and is clamped to the canvas: k = 3 at i = 5
    // covers 4 to 6, and k = 2 covers 4 to 5.
    const int x0 = std::max(i - k / 2, 0), x1 = std::min(i - k / 2 + k, width_);
    const int y0 = std::max(j - k / 2, 0), y1 = std::min(j - k / 2 + k, height_);
    for (int y = y0; y < y1; ++y) {
        // std::max(x0, x1) stops the fill range from running backwards when the block lies wholly
        // beside the canvas.
        std::fill(row(y) + x0, row(y) + std::max(x0, x1), colour);
    }
}

void PixelCanvas::point(double x, double y, Rgb colour) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const int k = penSize();
    const double margin = k + 1;
    // Beyond the margin of k + 1, no pixel of the block can land on the canvas.
    if (x < -margin || y < -margin || x > width() + margin || y > height() + margin) return;
    stamp(static_cast<int>(PixelIndex(x)), static_cast<int>(PixelIndex(y)), k, Packed(colour));
}

void PixelCanvas::line(double x1, double y1, double x2, double y2, Rgb colour) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return;
    }
    const int k = penSize();
    // Only the part that can reach the canvas is walked, so a line running
    // far off the canvas costs no more than one across it.
    const double margin = k + 1;
    // ClipSegment moves both ends onto the grown box, which keeps the later casts to int within
    // range; false means the segment misses the box.
    if (!ClipSegment(x1, y1, x2, y2, -margin, -margin, width() + margin, height() + margin)) {
        return;
    }
    const uint32_t packed = Packed(colour);
    // Bresenham between the end pixels.
    long i = PixelIndex(x1), j = PixelIndex(y1);
    const long iEnd = PixelIndex(x2), jEnd = PixelIndex(y2);
    // di is the column count and dj the negated row count, so error = di + dj tracks both axes;
    // for (0,0) to (3,1) the loop stamps (0,0), (1,0), (2,1) and (3,1).
    const long di = std::labs(iEnd - i), dj = -std::labs(jEnd - j);
    const int si = i < iEnd ? 1 : -1, sj = j < jEnd ? 1 : -1;
    long error = di + dj;
    for (;;) {
        stamp(static_cast<int>(i), static_cast<int>(j), k, packed);
        if (i == iEnd && j == jEnd) break;
        // Doubling avoids halves: a column step is taken when e2 >= dj and a row step when e2 <=
        // di, and both are taken on diagonal moves.
        const long e2 = 2 * error;
        if (e2 >= dj) {
            error += dj;
            i += si;
        }
        if (e2 <= di) {
            error += di;
            j += sj;
        }
    }
}

void PixelCanvas::fillCircle(double cx, double cy, double radius, Rgb outline) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return;
    // A negative line width counts as zero.
    const double halfWidth = std::max(lineWidth_, 0.0) / 2;
    // Example: radius 2 and line width 1 give outer 2.5 and inner 1.5; radius -2 draws the same
    // circle.
    const double outer = std::abs(radius) + halfWidth;
    const double inner = std::abs(radius) - halfWidth;
    const int w = width_, h = height_;
    // Bounds clamped as doubles first, so a huge radius cannot overflow.
    const long x0 = static_cast<long>(std::clamp(std::floor(cx - outer), 0.0, double(w)));
    // x0 is clamped into [0, w] and x1 into [-1, w - 1], so a circle wholly off one side, or a
    // canvas of width 0, leaves x0 > x1 and returns below.
    const long x1 = static_cast<long>(std::clamp(std::ceil(cx + outer), -1.0, w - 1.0));
    const long y0 = static_cast<long>(std::clamp(std::floor(cy - outer), 0.0, double(h)));
    const long y1 = static_cast<long>(std::clamp(std::ceil(cy + outer), -1.0, h - 1.0));
    if (x0 > x1 || y0 > y1) return;
    const uint32_t ring = Packed(outline), inside = Packed(fill_);
    const double outer2 = outer * outer;
    // Without an inner radius, -1 makes the fill test fail for every pixel, so the whole disc
    // takes the outline colour.
    const double inner2 = inner > 0 ? inner * inner : -1;
    for (long y = y0; y <= y1; ++y) {
        uint32_t* pixels = row(static_cast<int>(y));
        const double dy = y - cy;
        // nearX and nearY run from the centre to the nearest point of the pixel's square, which
        // reaches 0.5 on each side of the pixel centre.
        const double nearY = std::max(std::abs(dy) - 0.5, 0.0);
        for (long x = x0; x <= x1; ++x) {
            const double dx = x - cx;
            const double nearX = std::max(std::abs(dx) - 0.5, 0.0);
            if (nearX * nearX + nearY * nearY >= outer2) continue;
            // With outer 2.5, inner 1.5 and the centre on a pixel: dx = 1 is filled; dx = 2 is
            // outline, since nearX 1.5 lies inside but the centre at 2 does not; dx = 3 is
            // skipped, since 2.5 squared equals outer2.
            pixels[x] = dx * dx + dy * dy < inner2 ? inside : ring;
        }
    }
}

Rgb PixelCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
    // Row-major index y * width + x, the same layout row() and pixels() use.
    const uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
    return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
               static_cast<uint8_t>(p)};
}

}  // namespace tower
