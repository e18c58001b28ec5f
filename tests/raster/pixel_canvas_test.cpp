#include "raster/pixel_canvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tower {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGrey{200, 200, 200};

// Number of pixels of the colour inside the canvas.
int CountPixels(const PixelCanvas& canvas, Rgb colour) {
    int count = 0;
    for (int x = 0; x < canvas.width(); ++x) {
        for (int y = 0; y < canvas.height(); ++y) {
            count += canvas.pixel(x, y) == colour;
        }
    }
    return count;
}

TEST(PixelCanvas, DrawingStaysUntilClearedToTheBackground) {
    PixelCanvas canvas(33, 257, kGrey);
    EXPECT_EQ(canvas.width(), 33);
    EXPECT_EQ(canvas.height(), 257);
    EXPECT_EQ(CountPixels(canvas, kGrey), 33 * 257);

    canvas.setLineWidth(1);
    canvas.line(0, 10, 33, 10, kRed);
    EXPECT_EQ(CountPixels(canvas, kRed), 33);
    EXPECT_EQ(canvas.pixel(16, 10), kRed);

    canvas.clear();
    EXPECT_EQ(CountPixels(canvas, kGrey), 33 * 257);
}

TEST(PixelCanvas, LinesFollowTheLineWidthAndAreClippedAtTheEdges) {
    PixelCanvas canvas(20, 20);
    canvas.setLineWidth(2);
    // Runs far beyond both edges: only the part on the canvas is painted,
    // two rows wide (rows 4 and 5 around the row of pixel centre 5).
    canvas.line(-100, 5, 100, 5, kRed);
    EXPECT_EQ(CountPixels(canvas, kRed), 2 * 20);
    EXPECT_EQ(canvas.pixel(0, 4), kRed);
    EXPECT_EQ(canvas.pixel(19, 5), kRed);
    canvas.setLineWidth(1);
    canvas.line(7, -3, 7, 1e300, kBlue);
    EXPECT_EQ(CountPixels(canvas, kBlue), 20);
    EXPECT_EQ(canvas.pixel(7, 0), kBlue);
    EXPECT_EQ(canvas.pixel(7, 19), kBlue);
    // A diagonal of width 1 is one pixel per step; fractions round to the
    // nearest pixel centre.
    canvas.clear();
    canvas.line(2.4, 2.4, 9.6, 9.6, kRed);
    EXPECT_EQ(CountPixels(canvas, kRed), 9);
    EXPECT_EQ(canvas.pixel(2, 2), kRed);
    EXPECT_EQ(canvas.pixel(10, 10), kRed);
    // Nothing on the canvas, nothing drawn, no failure.
    canvas.clear();
    canvas.line(-50, -50, -10, 300, kRed);
    canvas.line(std::nan(""), 1, 5, 5, kRed);
    EXPECT_EQ(CountPixels(canvas, kRed), 0);
}

TEST(PixelCanvas, PointIsADotAsWideAsTheLine) {
    struct Case {
        double width;
        int pixels;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 4}, Case{4, 16}}) {
        PixelCanvas canvas(20, 20);
        canvas.setLineWidth(c.width);
        canvas.point(10, 10, kRed);
        EXPECT_EQ(CountPixels(canvas, kRed), c.pixels) << "line width " << c.width;
        EXPECT_EQ(canvas.pixel(10, 10), kRed);
    }
    // On the edge only the part inside shows; far off nothing.
    PixelCanvas canvas(20, 20);
    canvas.setLineWidth(2);
    canvas.point(20, 20, kRed);
    EXPECT_EQ(CountPixels(canvas, kRed), 1);
    canvas.point(-50, 400, kRed);
    EXPECT_EQ(CountPixels(canvas, kRed), 1);
}

TEST(PixelCanvas, FilledCircleHasItsOutlineCentredOnTheCircle) {
    PixelCanvas canvas(60, 60);
    canvas.setLineWidth(2);
    canvas.setFillColour(kBlue);
    canvas.fillCircle(30, 30, 10, kRed);
    EXPECT_EQ(canvas.pixel(30, 30), kBlue);  // interior
    EXPECT_EQ(canvas.pixel(30 + 8, 30), kBlue);
    EXPECT_EQ(canvas.pixel(30 + 9, 30), kRed);  // outline from 9 to 11
    EXPECT_EQ(canvas.pixel(30 - 11, 30), kRed);
    EXPECT_EQ(canvas.pixel(30, 30 + 12), kWhite);  // beyond half the outline
    EXPECT_EQ(canvas.fillColour(), kBlue);
    EXPECT_EQ(canvas.lineWidth(), 2);
    // Cut by the edge, or huge: clipped, no failure.
    canvas.fillCircle(0, 0, 3, kRed);
    EXPECT_EQ(canvas.pixel(0, 0), kBlue);
    canvas.fillCircle(1e300, 5, 1e300, kRed);
}

TEST(PixelCanvas, SmallCirclesOfTheHeightMapCoverTheirArea) {
    // Radius 1 with a 2-pixel outline at every third grid point leaves no gap
    // between neighbouring samples, at the fractional positions of a 257-pixel
    // canvas for 256 grid points as well as at whole pixels.
    for (const double step : {3.0, 3 * 257.0 / 255.0}) {
        PixelCanvas canvas(257, 257);
        canvas.setLineWidth(2);
        canvas.setFillColour(kRed);
        for (int x = 0; x <= 255; x += 3) {
            for (int y = 0; y <= 255; y += 3)
                canvas.fillCircle(x / 3 * step, y / 3 * step, 1, kRed);
        }
        EXPECT_EQ(CountPixels(canvas, kRed), 257 * 257) << "step " << step;
    }
}

TEST(PixelCanvas, ResizeClearsAndKeepsSettings) {
    PixelCanvas canvas(10, 10, kGrey);
    canvas.setLineWidth(3);
    canvas.line(0, 0, 10, 10, kRed);
    canvas.resize(17, 17);
    EXPECT_EQ(canvas.width(), 17);
    EXPECT_EQ(CountPixels(canvas, kGrey), 17 * 17);
    EXPECT_EQ(canvas.lineWidth(), 3);
    // Without area the canvas has no size at all, and drawing on it is harmless.
    canvas.resize(0, 5);
    EXPECT_EQ(canvas.width(), 0);
    EXPECT_EQ(canvas.height(), 0);
    canvas.line(0, 0, 4, 4, kRed);
    canvas.fillCircle(1, 1, 3, kRed);
    EXPECT_EQ(canvas.pixel(0, 0), Rgb{});
}

}  // namespace
}  // namespace tower
