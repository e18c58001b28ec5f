#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/canvas.h"

namespace tower {

// A Canvas drawn into a plain pixel buffer, one pixel per canvas unit, each
// pixel 0xffRRGGBB in a 32-bit word (the layout of Qt's RGB32 images, so the
// window can show the buffer as it is). Headless runs save it as PNG; the
// window's canvases draw through it.
//
// Whole-number coordinates are pixel centres: pixel (i, j) covers i - 0.5 to
// i + 0.5 across and j - 0.5 to j + 0.5 down. Nothing is antialiased, every
// primitive lands on whole pixels:
// - a point, and every step of a line, is a k by k block of pixels, k being
//   the line width rounded to a whole number (at least 1), over pixels
//   i - k/2 ... i - k/2 + k - 1 around the rounded position i;
// - a filled circle paints every pixel whose square reaches inside
//   radius + w/2 of its centre (w the line width): in the fill colour the
//   pixels whose centres lie closer than radius - w/2, in the outline colour
//   the others. Small circles at fractional centres therefore still touch
//   their neighbours three pixels away.
// Drawing beyond the edges is clipped; non-finite coordinates draw nothing.
class PixelCanvas : public Canvas {
public:
    // A width by height canvas cleared to the background colour.
    PixelCanvas(int width, int height, Rgb background = Rgb{255, 255, 255});

    double width() const override { return width_; }
    double height() const override { return height_; }

    void clear() override;
    void setLineWidth(double pixels) override { lineWidth_ = pixels; }
    void setFillColour(Rgb colour) override { fill_ = colour; }
    void fillCircle(double cx, double cy, double radius, Rgb outline) override;
    void line(double x1, double y1, double x2, double y2, Rgb colour) override;
    void point(double x, double y, Rgb colour) override;

    // Gives the canvas a new size, cleared; line width and fill colour stay.
    // Keeps the allocation when the size does not change.
    void resize(int width, int height);

    Rgb background() const { return background_; }
    double lineWidth() const { return lineWidth_; }
    Rgb fillColour() const { return fill_; }
    // Black outside the canvas.
    Rgb pixel(int x, int y) const;
    // Row after row, `width` pixels each, no padding.
    const uint32_t* pixels() const { return pixels_.data(); }
    // The drawing kept aside and put back (a canvas of the same size), so a
    // window can undo what was drawn since.
    std::vector<uint32_t> savePixels() const { return pixels_; }
    void restorePixels(const std::vector<uint32_t>& saved) {
        if (saved.size() == pixels_.size()) pixels_ = saved;
    }

private:
    int penSize() const;
    uint32_t* row(int y) { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
    // Paints the pen block of pixels around pixel (i, j), clipped.
    void stamp(int i, int j, int k, uint32_t colour);

    int width_, height_;
    std::vector<uint32_t> pixels_;
    Rgb background_;
    double lineWidth_ = 1;
    Rgb fill_{0, 0, 0};
};

}  // namespace tower
