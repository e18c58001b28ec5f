/*
 * Checks that WritePng stores every pixel of a canvas and replaces an older picture at the same
 * path, and that each failure throws an Error naming the path without leaving a file behind.
 * ReadPng decodes a written file with libpng's simplified API into packed 0xRRGGBB values.
 * ExpectSamePixels compares those values with the canvas pixel by pixel.
 */
#include "raster/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <vector>

#include "core/error.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using test::FolderEntries;
using test::TempFolder;

// The picture in `path` as 0xRRGGBB values, row after row; empty when libpng
// cannot read it.
std::vector<uint32_t> ReadPng(const std::string& path, int& width, int& height) {
    // The simplified API needs a zeroed png_image with its version set before any read call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Asking for PNG_FORMAT_RGB makes libpng convert to three bytes per pixel, which is why the
    // loop below steps by 3. For example, bytes 10, 120, 230 become 0x0A78E6.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use rows packed without padding, matching the flat indexing
    // below.
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<uint32_t> pixels;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        pixels.push_back(uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    return pixels;
}

// Colours whose three channels differ, so a swapped channel order shows.
PixelCanvas Drawing(int width, int height) {
    PixelCanvas canvas(width, height, Rgb{250, 240, 230});
    canvas.setLineWidth(2);
    canvas.setFillColour(Rgb{10, 120, 230});
    canvas.fillCircle(width / 2.0, height / 2.0, width / 4.0, Rgb{200, 30, 90});
    canvas.line(0, 0, width, height - 1, Rgb{1, 2, 3});
    canvas.point(1, height - 2, Rgb{255, 128, 0});
    return canvas;
}

void ExpectSamePixels(const std::string& path, const PixelCanvas& canvas) {
    int width = 0, height = 0;
    const std::vector<uint32_t> read = ReadPng(path, width, height);
    // If the read fails, width stays 0, so this stops the test before `read` is indexed.
    ASSERT_EQ(width, canvas.width());
    ASSERT_EQ(height, canvas.height());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb p = canvas.pixel(x, y);
            // `read` is row after row, so pixel (x, y) sits at y * width + x.
            ASSERT_EQ(read[y * width + x], uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b)
                << "pixel " << x << ", " << y;
        }
    }
}

TEST(PngFile, HoldsEveryPixelAndReplacesAnOlderPictureWhole) {
    const TempFolder dir;
    const std::string path = dir.file("map.png");
    WritePng(path, Drawing(7, 5));
    ExpectSamePixels(path, Drawing(7, 5));
    // A larger picture written over the first checks that no bytes of the older file survive.
    const PixelCanvas larger = Drawing(257, 257);
    WritePng(path, larger);
    ExpectSamePixels(path, larger);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"map.png"});  // no temporary left
}

TEST(PngFile, FailureNamesThePictureAndLeavesNothingBehind) {
    const TempFolder dir;
    std::filesystem::create_directory(dir.file("taken"));
    const struct {
        std::string path;
        PixelCanvas canvas;
    } cases[] = {
        {dir.file("no-such-folder/map.png"), Drawing(4, 4)},
        {dir.file("taken"), Drawing(4, 4)},          // a folder holds the name
        {dir.file("empty.png"), PixelCanvas(0, 0)},  // no pixels: not a picture
    };
    for (const auto& c : cases) {
        try {
            WritePng(c.path, c.canvas);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
    // Only the pre-made folder remains: no case left a picture or a temporary.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace tower
