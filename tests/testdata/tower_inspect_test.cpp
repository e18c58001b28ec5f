// tower-inspect on real AFM exports of both header layouts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using tower::test::ReadFile;

// Holds the tool's exit code along with its captured standard output and error text.
struct Inspected {
    int status;
    std::string out, err;
};

// Runs the built tool through the shell, redirecting its output and error streams into files of a
// fresh temporary folder. Both files are read before `folder` is removed on return. The status is
// -1 when the process did not exit normally.
Inspected Inspect(const std::string& args) {
    tower::test::TempFolder folder;
    const std::string command = std::string(TOWER_BINARY_DIR) + "/tools/tower-inspect " + args +
                                " >" + folder.file("out") + " 2>" + folder.file("err");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(folder.file("out")),
            ReadFile(folder.file("err"))};
}

// This is the first image of a named series under tests/realdata in the source tree.
std::string RealImage(const char* name) {
    return (fs::path(TOWER_SOURCE_DIR) / "tests/realdata" / name / "img000.dat").string();
}

TEST(TowerInspect, FindsTheLayoutAndTellsNegativeSurfacesAndScanLineOffsets) {
    const Inspected dna = Inspect(RealImage("dna"));
    ASSERT_EQ(dna.status, 0) << dna.err;
    for (const char* fact :
         {"N 512, layout 5.0 (from the header)", "100.0% below zero", "scan lines carry offsets"})
        EXPECT_NE(dna.out.find(fact), std::string::npos) << fact << " in " << dna.out;
    // The height range is the data's own, not one that starts from 0.
    EXPECT_EQ(dna.out.find(".. 0,"), std::string::npos) << dna.out;

    const Inspected movie = Inspect(RealImage("hsafm"));
    ASSERT_EQ(movie.status, 0) << movie.err;
    for (const char* fact : {"N 200, layout 4.19 (from the header)", "100.0% below zero",
                             "scan size 1000, pixel size 5, heights -"})
        EXPECT_NE(movie.out.find(fact), std::string::npos) << fact << " in " << movie.out;
}

TEST(TowerInspect, AGivenLayoutOrSideOverridesTheFile) {
    // The DNA image read with the shorter header has 9 lines too many for 512².
    const Inspected forced = Inspect("--layout 4.19 " + RealImage("dna"));
    // 512² is 262144, so 262153 lines round to side 512, but 512 × 512 does not equal 262153. The
    // square check therefore fails and the tool exits with 1.
    EXPECT_EQ(forced.status, 1);
    EXPECT_NE(forced.err.find("262153 data lines after the 4.19 header are not a square; give --n"),
              std::string::npos)
        << forced.err;
    // With --n given, the square check is skipped, and the layout is reported as given rather than
    // found in the header.
    const Inspected sided = Inspect("--n 512 --layout 5.0 " + RealImage("dna"));
    EXPECT_EQ(sided.status, 0) << sided.err;
    EXPECT_NE(sided.out.find("layout 5.0 (given)"), std::string::npos) << sided.out;
}

}  // namespace
