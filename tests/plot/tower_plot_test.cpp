// tower-plot as a user runs it: the pictures it writes, its refusals, --help
// and --version.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "io/results_file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using tower::test::ReadFile;
using tower::test::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test runs in its own folder under the temp directory, named after the test. The folder is
// emptied first so files from an earlier run cannot satisfy a check. It holds a results file of
// three rows.
class TowerPlot : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = fs::temp_directory_path() /
                ("tower_plot_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(work_);
        fs::create_directories(work_);
        // Three rows; image 1 has no %_Vol_Increase, so its line has a gap.
        results_ = (work_ / "results.dat").string();
        // The header is written first, and each row is then appended to it.
        tower::WriteResultsHeader(results_);
        for (int i = 0; i < 3; ++i) {
            tower::ResultsRow row;
            row.fileNumber = i;
            row.volume = 1e-7 * (i + 1);
            if (i != 1) row.volumeIncrease = 50.0 * i;
            row.heightIncrease = 10.0 * i;
            row.rmsRoughness = 0.25;
            tower::AppendResultsRow(results_, row);
        }
    }
    void TearDown() override { fs::remove_all(work_); }

    // The arguments go unquoted into a shell command, so quoting inside args, as in the --columns
    // case, is parsed by the shell. Stdout and stderr go to files that out() and err() read back.
    int run(const std::string& args) {
        const std::string command = std::string(TOWER_BINARY_DIR) + "/src/plot/tower-plot " + args +
                                    " >" + (work_ / "out").string() + " 2>" +
                                    (work_ / "err").string();
        const int status = std::system(command.c_str());
        // A run killed by a signal gives -1, which no expected exit code matches.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out() const { return ReadFile((work_ / "out").string()); }
    std::string err() const { return ReadFile((work_ / "err").string()); }
    std::string path(const char* name) const { return (work_ / name).string(); }

    std::string results_;
    fs::path work_;
};

// Width and height from a PNG's IHDR chunk.
std::pair<int, int> PngSize(const std::string& bytes) {
    // PNG stores integers big-endian; each byte is cast to unsigned char first so a high byte
    // cannot sign-extend.
    auto word = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    // After the 8-byte signature come the IHDR length and type, 4 bytes each, so the width starts
    // at byte 16 and the height at byte 20. Anything else gives 0 x 0, so the size check fails
    // instead of reading past the end.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    return {word(16), word(20)};
}

TEST_F(TowerPlot, SvgOfTheDefaultColumns) {
    ASSERT_EQ(run(results_ + " --out " + path("trend.svg")), 0) << err();
    const std::string svg = ReadFile(path("trend.svg"));
    EXPECT_THAT(svg, HasSubstr("<svg"));
    EXPECT_THAT(svg, HasSubstr("viewBox=\"0 0 800 500\""));
    EXPECT_THAT(svg, HasSubstr("%_Vol_Increase"));
    EXPECT_THAT(svg, HasSubstr("%_Height_Increase"));
    EXPECT_THAT(svg, HasSubstr("Image index"));
}

// The y labels (-5 to 105) read as numbers, none cut down to "...", also on a
// picture too low for ticks every tenth.
TEST_F(TowerPlot, YLabelsReadAsNumbersAtEverySize) {
    // At 400x250 the axis is too low for a tick every tenth, yet the labels must still read as
    // whole numbers.
    for (const char* size : {"800x500", "400x250"}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(run(results_ + " --size " + size + " --out " + path("trend.svg")), 0) << err();
        const std::string svg = ReadFile(path("trend.svg"));
        EXPECT_THAT(svg, HasSubstr(">100</text>"));
        EXPECT_THAT(svg, Not(HasSubstr("...</text>")));
    }
}

TEST_F(TowerPlot, PngOfChosenColumnsAtAChosenSize) {
    ASSERT_EQ(run(results_ + " --columns 'Volume, RMS_Roughness' --size 640x400 --out " +
                  path("trend.png")),
              0)
        << err();
    EXPECT_EQ(PngSize(ReadFile(path("trend.png"))), std::make_pair(640, 400));
}

// Every refusal says why on one line, exits 1 and leaves no picture.
TEST_F(TowerPlot, RefusalsNameTheirCause) {
    WriteFile(path("bad.dat"), "A,B\r\n1,2\r\n1,2,3\r\n");
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {results_ + " --columns Volume,Height --out " + path("x.svg"), "no column \"Height\""},
        {results_ + " --out " + path("x.jpg"), "must end in .svg or .png"},
        {results_ + " --out " + path("x.png") + " --size 10x10", "--size"},
        {results_, "--out"},
        {path("missing.dat") + " --out " + path("x.png"), "missing.dat"},
        {path("bad.dat") + " --columns A --out " + path("x.png"), "bad.dat line 3"},
        {path("x.png") + " --out " + path("x.png") + " " + results_, "exactly one"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), 1) << c.args;
        EXPECT_THAT(err(), HasSubstr(c.message)) << c.args;
        // Both picture names are checked, because the cases target either kind.
        EXPECT_FALSE(fs::exists(path("x.png")) || fs::exists(path("x.svg"))) << c.args;
    }
}

// A picture that cannot be written whole (the file-size limit stands in for
// a full disk), or a target that is no picture, fails and keeps the old
// file; so does a value the chart cannot draw, named as it is written.
TEST_F(TowerPlot, WhatCannotBeDrawnOrWrittenFailsAndKeepsTheOldPicture) {
    // The old picture is written before every case, so a failed run that touched it would show in
    // the comparison.
    const std::string old = "<?xml version=\"1.0\"?>\n<svg width=\"1\"></svg>\n";
    const std::string program = std::string(TOWER_BINARY_DIR) + "/src/plot/tower-plot ";
    std::string huge = ReadFile(results_);
    // The added row is the fourth data row, which the expected message names as row 4.
    huge += " 3 ,, 0 , 1 , 1E+308 ,,,,,,,,,\r\n";
    WriteFile(path("huge.dat"), huge);
    WriteFile(path("infinite.dat"), ReadFile(results_) + " 3 ,, 0 , 1 , -inf ,,,,,,,,,\r\n");
    WriteFile(path("notes.svg"), "my notes\n");
    const struct {
        std::string command;
        const char* picture;
        std::string message;
    } cases[] = {
        {"ulimit -f 1; " + program + results_ + " --out " + path("chart.svg"), "chart.svg",
         path("chart.svg") + ": File too large (the file-size limit"},
        {program + results_ + " --out " + path("notes.svg"), "notes.svg",
         path("notes.svg") + " is not a PNG or SVG picture (it holds text beginning \"my notes\")"},
        {program + path("huge.dat") + " --out " + path("chart.svg"), "chart.svg",
         path("huge.dat") + ", row 4, column %_Vol_Increase: \"1E+308\" is beyond what the chart draws"},
        {program + path("infinite.dat") + " --out " + path("chart.svg"), "chart.svg",
         "row 4, column %_Vol_Increase: \"-inf\" is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        WriteFile(path("chart.svg"), old);
        const std::string before = ReadFile(path(c.picture));
        // Wrapping each command in sh -c keeps ulimit confined to that one shell, and stderr is
        // caught for every case, including the ulimit one.
        const int status = std::system(("sh -c '" + c.command + "' 2>" + path("err")).c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_THAT(err(), HasSubstr(c.message));
        // The picture named in the case must be byte for byte what it was before the run.
        EXPECT_EQ(ReadFile(path(c.picture)), before);
        // A failed run must leave no file whose name begins with .tower- in the folder.
        for (const auto& entry : fs::directory_iterator(work_))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".tower-"));
    }
}

TEST_F(TowerPlot, HelpAndVersion) {
    EXPECT_EQ(run("--help"), 0);
    EXPECT_THAT(out(), HasSubstr("--columns"));
    EXPECT_THAT(out(), HasSubstr("--out"));
    EXPECT_EQ(run("--version"), 0);
    // TOWER_VERSION joins the literal by string concatenation, so the output must carry the
    // program name followed by the build's version.
    EXPECT_THAT(out(), HasSubstr("tower-plot " TOWER_VERSION));
}

}  // namespace
