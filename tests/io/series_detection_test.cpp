/*
 * Checks what DetectImageFile and DetectImageText learn from an export. The layout comes from
 * where the three value labels sit in the header. The data count is the number of lines after the
 * header, and the resolution is the side of a square count. It also checks the index range found
 * around a start index among files named like img002.dat, the missing files of a stepped index
 * range, and the sentence that names them. ExportText writes a header as long as HeaderLinesOf
 * says for the layout, with the labels on their lines.
 */
#include "io/series_detection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using test::TempFolder;
using test::WriteFile;

// An export of `layout` with `values` data lines; `labelled` puts the three
// value labels on their lines.
std::string ExportText(HeaderLayout layout, long long values, bool labelled = true) {
    const HeaderLines at = HeaderLinesOf(layout);
    std::string text;
    for (int line = 1; line <= at.last; ++line) {
        if (labelled && line == at.heightFactor1) {
            text += "z_v_to_angs   256\r\n";
        } else if (labelled && line == at.scanSize) {
            text += "length_x      10000\r\n";
        } else if (labelled && line == at.heightFactor2) {
            text += "servo_range   2\r\n";
        } else {
            // Every other header line gets a filler key, so the header keeps the layout's length
            // even without labels.
            text += "key" + std::to_string(line) + "        1\r\n";
        }
    }
    // Each data line is one value, so values is also the data count the detector should find.
    for (long long i = 0; i < values; ++i) text += "32768\r\n";
    return text;
}

TEST(SeriesDetection, LayoutAndResolutionFromTheFile) {
    TempFolder dir;
    for (HeaderLayout layout : {HeaderLayout::PicoScan419, HeaderLayout::PicoScan50}) {
        for (int n : {256, 512, 1024}) {
            SCOPED_TRACE(n);
            // The same path is rewritten on every round, so each detection sees only the current
            // export.
            const std::string path = dir.file("img000.dat");
            // n * n data lines make a square count whose side is n, e.g. 65536 lines for n = 256.
            WriteFile(path, ExportText(layout, 1LL * n * n));
            // The header tells its layout whichever one is assumed.
            for (HeaderLayout assumed : {HeaderLayout::PicoScan419, HeaderLayout::PicoScan50}) {
                // With labels present, the assumed layout must not change the result.
                const ImageFileFacts facts = DetectImageFile(path, assumed);
                EXPECT_EQ(facts.layout, layout);
                EXPECT_EQ(facts.dataCount, 1LL * n * n);
                EXPECT_EQ(facts.resolution, n);
            }
        }
    }
}

TEST(SeriesDetection, WhatTheFileDoesNotTellStaysOpen) {
    // No labels: the assumed layout's header length counts.
    ImageFileFacts facts = DetectImageText(ExportText(HeaderLayout::PicoScan50, 64, false),
                                           HeaderLayout::PicoScan50);
    // Without labels the layout stays unknown, but a matching assumed header length still gives 64
    // data lines and resolution 8.
    EXPECT_EQ(facts.layout, std::nullopt);
    EXPECT_EQ(facts.resolution, 8);
    facts = DetectImageText(ExportText(HeaderLayout::PicoScan50, 64, false),
                            HeaderLayout::PicoScan419);
    // The assumed PicoScan419 header is nine lines shorter than the PicoScan50 header written, so
    // its last nine header lines count as data, and 73 is no square.
    EXPECT_EQ(facts.dataCount, 64 + 9);
    EXPECT_EQ(facts.resolution, std::nullopt);

    // A count that is no square, a last line without its line end, a
    // header-only file and an empty one.
    const struct {
        std::string text;
        long long count;
        std::optional<int> n;
    } cases[] = {
        {ExportText(HeaderLayout::PicoScan419, 65), 65, std::nullopt},
        {ExportText(HeaderLayout::PicoScan419, 15) + "7", 16, 4},
        {ExportText(HeaderLayout::PicoScan419, 0), 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    // 65 gives no resolution; 15 lines plus an unterminated "7" count as 16, which gives 4; a
    // count of 0 gives no resolution.
    for (const auto& c : cases) {
        facts = DetectImageText(c.text, HeaderLayout::PicoScan419);
        EXPECT_EQ(facts.dataCount, c.count);
        EXPECT_EQ(facts.resolution, c.n);
    }
    TempFolder dir;
    // A file that does not exist throws Error rather than giving empty facts.
    EXPECT_THROW(DetectImageFile(dir.file("none.dat"), HeaderLayout::PicoScan419), Error);
}

// img000 .. img006 without img002 and img005.
TEST(SeriesDetection, RangeStopsAtAGapAndTheGapsAreListed) {
    TempFolder dir;
    // Only the names matter for the range and gap checks, so each file holds a single character.
    for (int i : {0, 1, 3, 4, 6}) WriteFile(dir.file("img00" + std::to_string(i) + ".dat"), "x");
    const std::string base = dir.file("img");
    // From 0 the range climbs to 1 and stops, because img002 is absent.
    EXPECT_EQ(ContiguousIndexRange(base, ".dat", 0), (IndexRange{0, 1}));
    // From 4 it reaches down to 3 and up to 4, held by the gaps at 2 and 5.
    EXPECT_EQ(ContiguousIndexRange(base, ".dat", 4), (IndexRange{3, 4}));
    EXPECT_EQ(ContiguousIndexRange(base, ".dat", 6), (IndexRange{6, 6}));
    // With a fourth argument of 0 the range stays at the start index although 3 exists.
    EXPECT_EQ(ContiguousIndexRange(base, ".dat", 4, 0), (IndexRange{4, 4}));

    // The missing files come back as full paths in index order.
    EXPECT_EQ(MissingImageFiles(base, ".dat", 0, 6, 1),
              (std::vector<std::string>{dir.file("img002.dat"), dir.file("img005.dat")}));
    EXPECT_EQ(MissingImageFiles(base, ".dat", 6, 0, -3),
              (std::vector<std::string>{}));  // 6, 3, 0 all present
    EXPECT_EQ(MissingImageFiles(base, ".dat", 0, 8, 2, 3),
              (std::vector<std::string>{dir.file("img002.dat")}));  // 0, 2, 4 looked at
    // A step of 0 looks at nothing and lists nothing.
    EXPECT_TRUE(MissingImageFiles(base, ".dat", 0, 6, 0).empty());
}

TEST(SeriesDetection, MissingFilesInOneSentence) {
    const std::vector<std::string> paths = {"/d/img003.dat", "/d/img007.dat", "/d/img009.dat"};
    // Only file names are shown, never folders, and the verb agrees with the count.
    EXPECT_EQ(MissingFilesText({paths[0]}), "img003.dat is missing.");
    EXPECT_EQ(MissingFilesText({paths[0], paths[1]}), "img003.dat and img007.dat are missing.");
    EXPECT_EQ(MissingFilesText(paths), "img003.dat, img007.dat and img009.dat are missing.");
    // The second argument caps how many names are shown; the rest are counted, here 2 more.
    EXPECT_EQ(MissingFilesText(paths, 1), "img003.dat and 2 more are missing.");
}

}  // namespace
}  // namespace tower
