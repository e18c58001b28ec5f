#include "gui/raster_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/error.h"
#include "gui/vector_state.h"

namespace tower {

namespace {

uint32_t Packed(Rgb c) {
    return 0xff000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

// Index of the pixel whose span holds the coordinate (halves go up).
long PixelIndex(double coordinate) {
    return std::lround(std::floor(coordinate + 0.5));
}

// Cuts the segment to the box [lo, hi] on both axes (Liang-Barsky). Returns
// false when nothing of it lies inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double lox, double loy, double hix,
                 double hiy) {
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - lox, hix - x1, y1 - loy, hiy - y1};
    for (int e = 0; e < 4; ++e) {
        if (p[e] == 0) {
            if (q[e] < 0) return false;
            continue;
        }
        const double t = q[e] / p[e];
        if (p[e] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = x1 + t0 * dx;
    y1 = y1 + t0 * dy;
    return true;
}

}  // namespace

RasterCanvas::RasterCanvas(int width, int height, Rgb background)
    : image_(width, height, QImage::Format_RGB32), background_(background) {
    clear();
}

void RasterCanvas::clear() {
    // Filled here rather than with QImage::fill, whose vector routine leaves
    // the registers in a state that slows the code after it.
    auto* bits = reinterpret_cast<uint32_t*>(image_.bits());
    const uint32_t colour = Packed(background_);
    for (int y = 0; y < image_.height(); ++y) {
        uint32_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride();
        std::fill(row, row + image_.width(), colour);
    }
}

void RasterCanvas::resize(int width, int height) {
    if (width != image_.width() || height != image_.height()) {
        image_ = QImage(width, height, QImage::Format_RGB32);
    }
    clear();
}

int RasterCanvas::penSize() const {
    if (!(lineWidth_ >= 1)) return 1;  // also NaN
    return static_cast<int>(std::min(std::lround(lineWidth_), 4096L));
}

void RasterCanvas::stamp(uint32_t* bits, int i, int j, int k, uint32_t colour) {
    const int w = image_.width(), h = image_.height();
    const int x0 = std::max(i - k / 2, 0), x1 = std::min(i - k / 2 + k, w);
    const int y0 = std::max(j - k / 2, 0), y1 = std::min(j - k / 2 + k, h);
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride();
        std::fill(row + x0, row + std::max(x0, x1), colour);
    }
}

void RasterCanvas::point(double x, double y, Rgb colour) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const int k = penSize();
    const double margin = k + 1;
    if (x < -margin || y < -margin || x > width() + margin || y > height() + margin) return;
    auto* bits = reinterpret_cast<uint32_t*>(image_.bits());
    stamp(bits, static_cast<int>(PixelIndex(x)), static_cast<int>(PixelIndex(y)), k,
          Packed(colour));
}

void RasterCanvas::line(double x1, double y1, double x2, double y2, Rgb colour) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return;
    }
    const int k = penSize();
    // Only the part that can reach the canvas is walked, so a line running
    // far off the canvas costs no more than one across it.
    const double margin = k + 1;
    if (!ClipSegment(x1, y1, x2, y2, -margin, -margin, width() + margin, height() + margin)) {
        return;
    }
    auto* bits = reinterpret_cast<uint32_t*>(image_.bits());
    const uint32_t packed = Packed(colour);
    // Bresenham between the end pixels.
    long i = PixelIndex(x1), j = PixelIndex(y1);
    const long iEnd = PixelIndex(x2), jEnd = PixelIndex(y2);
    const long di = std::labs(iEnd - i), dj = -std::labs(jEnd - j);
    const int si = i < iEnd ? 1 : -1, sj = j < jEnd ? 1 : -1;
    long error = di + dj;
    for (;;) {
        stamp(bits, static_cast<int>(i), static_cast<int>(j), k, packed);
        if (i == iEnd && j == jEnd) break;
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

void RasterCanvas::fillCircle(double cx, double cy, double radius, Rgb outline) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return;
    const double halfWidth = std::max(lineWidth_, 0.0) / 2;
    const double outer = std::abs(radius) + halfWidth;
    const double inner = std::abs(radius) - halfWidth;
    const int w = image_.width(), h = image_.height();
    // Bounds clamped as doubles first, so a huge radius cannot overflow.
    const long x0 = static_cast<long>(std::clamp(std::floor(cx - outer), 0.0, double(w)));
    const long x1 = static_cast<long>(std::clamp(std::ceil(cx + outer), -1.0, w - 1.0));
    const long y0 = static_cast<long>(std::clamp(std::floor(cy - outer), 0.0, double(h)));
    const long y1 = static_cast<long>(std::clamp(std::ceil(cy + outer), -1.0, h - 1.0));
    if (x0 > x1 || y0 > y1) return;
    auto* bits = reinterpret_cast<uint32_t*>(image_.bits());
    const uint32_t ring = Packed(outline), inside = Packed(fill_);
    const double outer2 = outer * outer;
    const double inner2 = inner > 0 ? inner * inner : -1;
    for (long y = y0; y <= y1; ++y) {
        uint32_t* row = bits + y * stride();
        const double dy = y - cy;
        const double nearY = std::max(std::abs(dy) - 0.5, 0.0);
        for (long x = x0; x <= x1; ++x) {
            const double dx = x - cx;
            const double nearX = std::max(std::abs(dx) - 0.5, 0.0);
            if (nearX * nearX + nearY * nearY >= outer2) continue;
            row[x] = dx * dx + dy * dy < inner2 ? inside : ring;
        }
    }
}

Rgb RasterCanvas::pixel(int x, int y) const {
    const QRgb p = image_.pixel(x, y);
    return Rgb{static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
               static_cast<uint8_t>(qBlue(p))};
}

void RasterCanvas::SavePng(const std::string& path) const {
    const bool saved = image_.save(QString::fromStdString(path), "PNG");
    ClearUpperVectorState();
    if (!saved) throw Error("Cannot write the picture " + path);
}

}  // namespace tower
