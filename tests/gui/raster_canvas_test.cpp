// The window's canvas seen through Qt, and the headless PNG writer against
// Qt's: both must give the same picture.

#include "gui/raster_canvas.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>

#include "core/error.h"
#include "raster/png_file.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

// Pure red serves as the rim colour of the last circle in DrawScene and as the colour of the line
// in the save test.
constexpr Rgb kRed{255, 0, 0};

// A height-map-like drawing: small circles in many colours, then lines and
// points of several widths, partly off the canvas.
void DrawScene(Canvas& canvas) {
    canvas.setLineWidth(2);
    for (int x = 0; x < 86; ++x) {
        for (int y = 0; y < 86; ++y) {
            // Every channel stays within 0 to 255 over the loop: at x = y = 85 the colour is {255,
            // 255, 85}, because 255 - 170 is still positive.
            const Rgb colour{static_cast<uint8_t>(3 * x), static_cast<uint8_t>(3 * y),
                             static_cast<uint8_t>(255 - x - y)};
            canvas.setFillColour(colour);
            // Dividing by 85.5 spreads the 86 centres across the canvas: x = 85 gives 85 * 257 /
            // 85.5 ≈ 255.5, just inside the 257-pixel width.
            canvas.fillCircle(x * 257.0 / 85.5, y * 257.0 / 85.5, 1, colour);
        }
    }
    for (const double width : {0.5, 1.0, 3.0}) {
        canvas.setLineWidth(width);
        // The line runs from x = -20 to x = 300, so both ends fall off the canvas and must be
        // clipped the same way by both canvases; at width 3 it goes from y = 30 to y = 170.
        canvas.line(-20, 10 * width, 300, 200 - 10 * width, Rgb{0, 200, 40});
        canvas.point(128.5, 20 * width, Rgb{17, 34, 51});
    }
    canvas.setFillColour(Rgb{255, 255, 0});
    // The checks below expect yellow at the centre and red at (220, 250) on the rim, so the fill
    // comes from setFillColour and the last argument colours the edge.
    canvas.fillCircle(250, 250, 30, kRed);
}

// Every pixel of the two images as Qt reads them.
void ExpectSameImage(const QImage& a, const QImage& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // OR-ing in 0xff000000 forces alpha to opaque, so only RGB is compared; ASSERT stops
            // at the first differing pixel instead of reporting thousands.
            ASSERT_EQ(a.pixel(x, y) | 0xff000000u, b.pixel(x, y) | 0xff000000u)
                << what << " at " << x << ", " << y;
        }
    }
}

TEST(RasterCanvas, HeadlessPictureHasThePixelsOfTheWindowsCanvas) {
    const test::TempFolder dir;
    RasterCanvas window(257, 257);
    PixelCanvas headless(257, 257);
    DrawScene(window);
    DrawScene(headless);
    window.SavePng(dir.file("qt.png"));
    WritePng(dir.file("headless.png"), headless);

    const QImage shown = window.image();
    EXPECT_EQ(QColor(shown.pixel(250, 250)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(shown.pixel(250 - 30, 250)), QColor(255, 0, 0));
    // Both files are read back and set against the in-memory image, so a difference in either PNG
    // writer shows as a pixel mismatch.
    ExpectSameImage(QImage(QString::fromStdString(dir.file("qt.png"))), shown, "Qt's PNG");
    ExpectSameImage(QImage(QString::fromStdString(dir.file("headless.png"))), shown,
                    "the headless PNG");
}

TEST(RasterCanvas, SavesPngAndNamesTheFileItCannotWrite) {
    RasterCanvas canvas(12, 8);
    canvas.setLineWidth(1);
    canvas.line(0, 3, 12, 3, kRed);
    // The picture is written under the build tree rather than the temp folder, and its parent
    // folder is created first.
    const std::string path = TOWER_BINARY_DIR "/tests/gui/raster_canvas_test.png";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    canvas.SavePng(path);
    const QImage back(QString::fromStdString(path));
    ASSERT_EQ(back.size(), QSize(12, 8));
    // A width-1 line along y = 3 must colour row 3 alone; row 4 keeps the white background.
    EXPECT_EQ(back.pixelColor(5, 3), QColor(255, 0, 0));
    EXPECT_EQ(back.pixelColor(5, 4), QColor(255, 255, 255));

    // A folder at the root that does not exist makes the write fail; the thrown Error must name
    // this path in its message.
    const std::string bad = "/nonexistent-folder/picture.png";
    try {
        canvas.SavePng(bad);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tower
