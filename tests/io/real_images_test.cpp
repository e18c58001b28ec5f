// Real AFM exports (tests/realdata, see its README): found and read exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/image_reader.h"
#include "io/series_detection.h"

namespace tower {
namespace {

namespace fs = std::filesystem;

// folder under tests/realdata, the layout the export uses, and its side n.
struct RealImage {
    const char* folder;
    HeaderLayout layout;
    int n;
};

// The header value of `label` and the raw data values, read line by line.
struct PlainExport {
    // heightFactor1 comes from the z_v_to_angs line, heightFactor2 from servo_range; raw holds the
    // data values in file order.
    double heightFactor1 = 0, heightFactor2 = 0;
    std::vector<long> raw;
};

PlainExport ReadPlain(const std::string& path, int headerLines) {
    std::ifstream in(path);
    PlainExport e;
    std::string line;
    // Lines count from 1. Lines past headerLines are integer data. Within the header only the two
    // labels are read: both are 11 characters long, so substr(11) starts at the value.
    for (int number = 1; std::getline(in, line); ++number) {
        if (number > headerLines) {
            e.raw.push_back(std::stol(line));
        } else if (line.starts_with("z_v_to_angs")) {
            e.heightFactor1 = std::stod(line.substr(11));
        } else if (line.starts_with("servo_range")) {
            e.heightFactor2 = std::stod(line.substr(11));
        }
    }
    return e;
}

TEST(RealImages, LayoutAndSideAreFoundAndEveryHeightIsReadExactly) {
    for (const RealImage& image : {RealImage{"hsafm", HeaderLayout::PicoScan419, 200},
                                   RealImage{"dna", HeaderLayout::PicoScan50, 512}}) {
        SCOPED_TRACE(image.folder);
        const std::string path =
            (fs::path(TOWER_SOURCE_DIR) / "tests/realdata" / image.folder / "img000.dat").string();
        // Both images get the same second argument, yet the dna export must still come out as
        // PicoScan50, so what is found in the file decides the layout.
        const ImageFileFacts facts = DetectImageFile(path, HeaderLayout::PicoScan419);
        EXPECT_EQ(facts.layout, image.layout);
        EXPECT_EQ(facts.resolution, image.n);

        ReaderCarry carry;
        HeightMatrix heights;
        ReadImage(path, image.n, image.layout, carry, heights);
        // The last header line number is the number of lines ReadPlain skips before the data.
        const PlainExport plain = ReadPlain(path, HeaderLinesOf(image.layout).last);
        ASSERT_EQ(plain.raw.size(), static_cast<std::size_t>(image.n) * image.n);
        // The exports store servo_range * z_v_to_angs = 32768 q, so a height is
        // raw * q: the instrument's own integer times its height step.
        const double q = plain.heightFactor1 * plain.heightFactor2 / 32768;
        for (std::size_t k = 0; k < plain.raw.size(); ++k) {
            // Data runs row by row: with n = 200, k = 201 gives x = 1, y = 1.
            const int x = static_cast<int>(k % image.n), y = static_cast<int>(k / image.n);
            const double raw = static_cast<double>(plain.raw[k]);
            // Exact equality holds only if the reader computes in this very order; the NEAR check
            // then ties the value to raw * q within a relative 1E-9.
            ASSERT_EQ(heights(x, y),
                      ((raw / 65536) * 2) * plain.heightFactor2 * plain.heightFactor1)
                << "value " << k;
            ASSERT_NEAR(heights(x, y), raw * q, 1E-9 * std::fabs(raw * q)) << "value " << k;
        }
    }
}

}  // namespace
}  // namespace tower
