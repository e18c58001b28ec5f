// Whole runs on real AFM images (tests/realdata, see its README): a DNA
// globule measured through aligned scan lines, a movie frame whose tower box
// has no half-height edge on one side, and the colour range Auto picks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/replay_host.h"
#include "display/colour_range.h"
#include "io/image_reader.h"
#include "io/session_file.h"
#include "levelling/scan_lines.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

namespace fs = std::filesystem;

std::string RealImage(const char* folder) {
    return (fs::path(TOWER_SOURCE_DIR) / "tests/realdata" / folder / "img000.dat").string();
}

// The selections of one image, as a session stores them.
struct Selections {
    const char* lines;     // "[y1, y2, y3, y4]"
    const char* lowAreas;  // "[[x, y, x, y], [x, y, x, y]]"
    const char* tower;
    const char* towerAgain;
};

// A one-image session on a real image, its canvas one unit per grid index.
Session OneImageSession(const char* folder, int n, const char* layout, bool alignRows,
                        const Selections& s) {
    const std::string side = std::to_string(n), canvas = std::to_string(n + 1);
    const std::string text = std::string(R"({"format": "tower-session", "version": 2, "runs": [{
        "input": ")") + RealImage(folder) +
                             R"(", "canvas": [)" + canvas + ", " + canvas + R"(],
        "settings": {"ImageResolution": ")" +
                             side + R"(", "IndexStart": "000",
            "IndexEnd": "000", "IndexStep": "1", "PicoScanVersion": ")" +
                             layout + R"(",
            "PreTiltedYesNo": false, "PreFlattenYesNo": false, "SaveTiltedData": false,
            "SaveFlattenData": false)" +
                             (alignRows ? R"(, "AlignRows": true)" : "") + R"(},
        "end": "completed",
        "images": [{"index": 0, "lines": )" +
                             s.lines + R"(, "lowAreas": )" + s.lowAreas + R"(, "tower": )" +
                             s.tower + R"(, "towerAgain": )" + s.towerAgain +
                             R"(, "roughness": [30, 20, 60, 40], "corner": "Top Left"}]}]})";
    return ParseSession(text, folder);
}

struct Replayed {
    std::vector<std::string> row;  // the fourteen cells, blanks trimmed
    std::vector<RowWarning> warnings;
};

Replayed Replay(const Session& session) {
    test::TempFolder folder;
    Replayed out;
    ReplayDrawing drawing;
    drawing.onWarning = [&out](const RowWarning& w) { out.warnings.push_back(w); };
    const ReplayResult result =
        ReplaySession(session, folder.file("session.json"), folder.file("r.dat"), drawing);
    EXPECT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    std::istringstream text(test::ReadFile(folder.file("r.dat")));
    std::string line;
    std::getline(text, line);  // header
    std::getline(text, line);
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) {
        const auto first = cell.find_first_not_of(" \r");
        out.row.push_back(first == std::string::npos
                              ? ""
                              : cell.substr(first, cell.find_last_not_of(" \r") - first + 1));
    }
    return out;
}

// The volume (Å³) above a plane fitted by least squares to a frame `rim`
// points wide around the box x0..x1, y0..y1: the tower against its own
// surroundings.
double VolumeAboveLocalPlane(const HeightMatrix& h, int x0, int y0, int x1, int y1, int rim,
                             double pixelSize) {
    // Normal equations of z = a + b (x - cx) + c (y - cy).
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    double m[3][4] = {};
    for (int x = x0 - rim; x <= x1 + rim; ++x) {
        for (int y = y0 - rim; y <= y1 + rim; ++y) {
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
            const double v[3] = {1, x - cx, y - cy};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) m[i][j] += v[i] * v[j];
                m[i][3] += v[i] * h(x, y);
            }
        }
    }
    for (int i = 0; i < 3; ++i) {  // Gauss-Jordan; the matrix is well conditioned
        for (int k = 0; k < 3; ++k) {
            if (k == i) continue;
            const double f = m[k][i] / m[i][i];
            for (int j = 0; j < 4; ++j) m[k][j] -= f * m[i][j];
        }
    }
    const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], c = m[2][3] / m[2][2];
    double volume = 0;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) volume += h(x, y) - (a + b * (x - cx) + c * (y - cy));
    return volume * pixelSize * pixelSize;
}

TEST(RealImages, AlignedScanLinesMeasureTheDnaGlobuleAsItsSurroundingsDo) {
    // Reference bands and low areas on bare mica, the tower box around the
    // round globule at (452, 308).
    const Selections s{"[20, 50, 200, 250]", "[[360, 200, 420, 250], [60, 200, 140, 250]]",
                       "[437, 293, 467, 323]", "[448, 304, 456, 312]"};
    ReaderCarry carry;
    HeightMatrix heights;
    const ImageInfo info =
        ReadImage(RealImage("dna"), 512, HeaderLayout::PicoScan50, carry, heights);
    std::vector<double> scratch;
    AlignScanLines(heights, scratch);
    const double local =
        VolumeAboveLocalPlane(heights, 437, 293, 467, 323, 4, info.pixelSize) / 1E12;
    ASSERT_GT(local, 0);

    const Replayed aligned = Replay(OneImageSession("dna", 512, "5.0", true, s));
    ASSERT_EQ(aligned.row.size(), 14u);
    EXPECT_NEAR(std::stod(aligned.row[3]), local, 0.1 * local) << "local " << local;
    EXPECT_GT(std::stod(aligned.row[5]), 0);  // Average_Height above the base plane
    EXPECT_TRUE(aligned.warnings.empty());

    // The scan lines as read: their offsets survive the plane and the paraboloid.
    const Replayed raw = Replay(OneImageSession("dna", 512, "5.0", false, s));
    ASSERT_EQ(raw.row.size(), 14u);
    EXPECT_GT(std::fabs(std::stod(raw.row[3]) - local), 0.1 * local);
}

TEST(RealImages, AnUnfoundEdgeLeavesItsColumnsEmptyAndWarns) {
    // On this movie frame the centre row of the box finds no edge on one side.
    const Selections s{"[16, 54, 144, 184]", "[[16, 16, 60, 54], [140, 144, 184, 184]]",
                       "[66, 117, 112, 163]", "[79, 130, 99, 150]"};
    const Replayed frame = Replay(OneImageSession("hsafm", 200, "4.19", false, s));
    ASSERT_EQ(frame.row.size(), 14u);
    EXPECT_EQ(frame.row[9], "");   // Area_Half_Max
    EXPECT_EQ(frame.row[10], "");  // Average_Width
    EXPECT_NE(frame.row[11], "");  // Average_Length: both its edges were found
    EXPECT_EQ(frame.row[12], "");  // HeightWidthRatio
    ASSERT_EQ(frame.warnings.size(), 1u);
    EXPECT_EQ(frame.warnings[0].index, 0);
    EXPECT_EQ(frame.warnings[0].column, "Average_Width");
}

TEST(RealImages, AutoDrawsEveryMovieFrameOverItsDataRange) {
    ReaderCarry carry;
    HeightMatrix heights;
    std::vector<double> scratch;
    for (const char* frame : {"img000.dat", "img001.dat"}) {
        SCOPED_TRACE(frame);
        const std::string path =
            (fs::path(TOWER_SOURCE_DIR) / "tests/realdata/hsafm" / frame).string();
        const ImageInfo info = ReadImage(path, 200, HeaderLayout::PicoScan419, carry, heights);
        const auto [low, high] =
            std::minmax_element(heights.values().begin(), heights.values().end());
        ASSERT_LT(*high, 0);  // every height below zero
        const DrawnRange range = ChooseDrawnRange(ColourRange::Auto, heights, info.inputMaximum,
                                                  info.inputMinimum, scratch);
        EXPECT_FALSE(range.fromZero);
        // Within the heights, not from zero, and not the spikes' extremes.
        EXPECT_LT(range.max, *high);
        EXPECT_GT(range.min, *low);
        EXPECT_GT(range.max, range.min);
    }
}

}  // namespace
}  // namespace tower
