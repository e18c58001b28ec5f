// The shift between two images by phase correlation, on windows cut out of a
// real high-speed AFM frame at known offsets, and tower-inspect --drift.

#include "drift/image_shift.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "io/image_reader.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

const std::string kFixtures = std::string(TOWER_SOURCE_DIR) + "/tests/realdata/hsafm/";
constexpr int kFrameSide = 200;
constexpr int kHeaderLines = 200;

HeightMatrix Frame(const std::string& name) {
    ReaderCarry carry;
    HeightMatrix heights;
    ReadImage(kFixtures + name, kFrameSide, HeaderLayout::PicoScan419, carry, heights);
    return heights;
}

// The side x side window of `frame` whose corner is (x0, y0).
HeightMatrix Window(const HeightMatrix& frame, int x0, int y0, int side) {
    HeightMatrix out(side);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) out(x, y) = frame(x0 + x, y0 + y);
    return out;
}

// Two windows of frame 0 whose corners lie (dx, dy) apart: what is at (x, y)
// in the first is at (x - dx, y - dy) in the second, so the sample moved by
// (-dx, -dy).
TEST(ImageShift, WindowsOfARealFrameAtKnownOffsets) {
    const HeightMatrix frame = Frame("img000.dat");
    ShiftMeter meter;
    const struct {
        int dx, dy;
    } offsets[] = {{0, 0}, {3, -1}, {-7, 5}, {12, 0}, {0, -20}, {-15, -15}};
    for (const auto& o : offsets) {
        const HeightMatrix first = Window(frame, 20, 20, 160);
        const HeightMatrix second = Window(frame, 20 + o.dx, 20 + o.dy, 160);
        const ImageShift shift = meter.measure(first, second);
        EXPECT_EQ(shift.dx, -o.dx) << o.dx << "," << o.dy;
        EXPECT_EQ(shift.dy, -o.dy) << o.dx << "," << o.dy;
        EXPECT_GT(shift.confidence, kLowShiftConfidence) << o.dx << "," << o.dy;
        EXPECT_LE(shift.confidence, 1.0);
    }
}

// A frame moved around the grid's edges is a pure shift: a peak of height 1
// (the window takes a little of it).
TEST(ImageShift, ACyclicShiftIsFoundWithFullConfidenceAndATiltChangesNothing) {
    const HeightMatrix frame = Frame("img000.dat");
    HeightMatrix moved(kFrameSide), tilted(kFrameSide);
    for (int x = 0; x < kFrameSide; ++x) {
        for (int y = 0; y < kFrameSide; ++y) {
            moved(x, y) = frame((x - 4 + kFrameSide) % kFrameSide, (y + 9) % kFrameSide);
            tilted(x, y) = moved(x, y) + 40.0 * x - 25.0 * y + 1e5;
        }
    }
    ShiftMeter meter;
    for (const HeightMatrix* second : {&moved, &tilted}) {
        const ImageShift shift = meter.measure(frame, *second);
        EXPECT_EQ(shift.dx, 4);
        EXPECT_EQ(shift.dy, -9);
        EXPECT_GT(shift.confidence, 0.5) << shift.confidence;
    }
}

// Two consecutive frames of the real movie drift by a few pixels; a frame
// against noise, or a flat image, has nothing to go by.
TEST(ImageShift, RealDriftIsSmallAndNoiseIsNotTrusted) {
    const HeightMatrix a = Frame("img000.dat"), b = Frame("img001.dat");
    ShiftMeter meter;
    const ImageShift drift = meter.measure(a, b);
    EXPECT_LE(std::abs(drift.dx), 10);
    EXPECT_LE(std::abs(drift.dy), 10);
    EXPECT_GT(drift.confidence, kLowShiftConfidence);

    std::mt19937 random(7);
    std::normal_distribution<double> height(0, 100);
    HeightMatrix noise(kFrameSide), flat(kFrameSide, -2200.0);
    for (double& v : noise.values()) v = height(random);
    EXPECT_LT(meter.measure(a, noise).confidence, kLowShiftConfidence);
    const ImageShift none = meter.measure(flat, flat);
    EXPECT_EQ(none.confidence, 0.0);
    EXPECT_EQ(ShiftText(none), "(0, 0)");
}

TEST(ImageShift, ImagesOfDifferentSizesAreRefused) {
    ShiftMeter meter;
    EXPECT_THROW(meter.measure(HeightMatrix(8), HeightMatrix(9)), Error);
    EXPECT_THROW(meter.measure(HeightMatrix(1), HeightMatrix(1)), Error);
    EXPECT_EQ(ShiftText({3, -1, 1}), "(+3, -1)");
    EXPECT_EQ(ShiftText({-2, 0, 1}, "\u2212"), "(\u22122, 0)");
}

// The window of the fixture frame as an export of its own: the header lines
// as they stand, then the window's raw values in file order.
std::string WindowFile(const std::filesystem::path& dir, const std::string& name, int x0, int y0,
                       int side) {
    std::ifstream in(kFixtures + "img000.dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::ofstream out(dir / name);
    for (int i = 0; i < kHeaderLines; ++i) out << lines[i] << '\n';
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out << lines[kHeaderLines + (y0 + y) * kFrameSide + (x0 + x)] << '\n';
    return (dir / name).string();
}

std::string Inspect(const std::string& args, int* status) {
    const std::string command =
        std::string(TOWER_BINARY_DIR) + "/tools/tower-inspect " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    *status = pclose(pipe);
    return out;
}

TEST(TowerInspect, DriftPrintsTheShiftAndItsConfidence) {
    test::TempFolder dir;
    const std::string a = WindowFile(dir.path(), "a.dat", 20, 20, 150);
    const std::string b = WindowFile(dir.path(), "b.dat", 17, 21, 150);
    int status = 0;
    const std::string out = Inspect("--drift " + a + " " + b, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("shift (+3, -1) px, confidence 0."), std::string::npos) << out;

    EXPECT_NE(Inspect("--drift " + a, &status).find("usage"), std::string::npos);
    EXPECT_NE(status, 0);
    EXPECT_NE(Inspect("--drift " + a + " " + (dir.path() / "none.dat").string(), &status)
                  .find("none.dat"),
              std::string::npos);
    EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace tower
