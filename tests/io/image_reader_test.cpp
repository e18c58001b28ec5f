/*
 * Tests ReadImage, which reads a text image file into a HeightMatrix of side n and fills an
 * ImageInfo and a ReaderCarry. Values are placed according to a header layout. The helpers build a
 * synthetic header in which every line is a numbered decoy except the lines holding the two height
 * factors and the scan size; data items are then appended and everything is joined with a chosen
 * line end. The cases cover item syntax, the exact value count, factor and scan size validation,
 * the extremes, error messages naming file and line, reuse of a carry and grid across images, the
 * ImageReadAhead hand-off and files modified during a read.
 */
#include "io/image_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/error.h"
#include "io/image_read_ahead.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using test::TempFolder;
using test::WriteFile;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// A header whose every line carries its own line number as a value, so that
// reading a value from the wrong line shows. The three value lines carry the
// given values. With factor1 32768 and factor2 1 a data item is its own height.
std::vector<std::string> Header(HeaderLayout layout, double factor1 = 32768, double factor2 = 1,
                                double scanSize = 5000) {
    const HeaderLines at = HeaderLinesOf(layout);
    std::vector<std::string> lines;
    // Lines are numbered from 1, so line k of the file is lines[k - 1], which is how the tests
    // below replace a single header line.
    for (int line = 1; line <= at.last; ++line) {
        std::string text = "decoy_line    " + std::to_string(line);
        if (line == at.heightFactor1) text = "z_v_to_angs   " + std::to_string(factor1);
        if (line == at.scanSize) text = "length_x      " + std::to_string(scanSize);
        if (line == at.heightFactor2) text = "servo_range   " + std::to_string(factor2);
        lines.push_back(text);
    }
    return lines;
}

// Every line, the last included, gets eol, so the file ends with a line end; the default is CR LF.
std::string Join(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    std::string text;
    for (const auto& line : lines) text += line + eol;
    return text;
}

// lines is taken by value, so the caller's vector stays unchanged and calls can be nested.
std::vector<std::string> Plus(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

struct Read {
    ImageInfo info;
    HeightMatrix heights;
};

// Each call uses its own folder and a default ReaderCarry, so no header value can carry in from an
// earlier read.
Read ReadText(const std::string& text, int n, HeaderLayout layout = HeaderLayout::PicoScan419) {
    TempFolder dir;
    const std::string path = dir.file("img000.dat");
    WriteFile(path, text);
    Read r{};
    ReaderCarry carry;
    r.info = ReadImage(path, n, layout, carry, r.heights);
    return r;
}

TEST(ImageReader, PlacesDataByLayoutWithBothLineEnds) {
    for (const HeaderLayout layout : {HeaderLayout::PicoScan419, HeaderLayout::PicoScan50}) {
        for (const std::string eol : {"\r\n", "\n"}) {
            SCOPED_TRACE(::testing::Message()
                         << "layout " << static_cast<int>(layout) << " eol size " << eol.size());
            // factor1 256, factor2 2: height = raw / 64. Trailing lines are ignored.
            const std::string text =
                Join(Plus(Header(layout, 256, 2, 10000),
                          {"64", "128", "192", "256", "320", "384", "448", "512", "576", "junk"}),
                     eol);
            const Read r = ReadText(text, 3, layout);
            // Item k goes to (k % 3, k / 3). Item 3, raw 256, gives height 256 / 64 = 4 at (0, 1),
            // so each cell holds k + 1.
            for (int k = 0; k < 9; ++k) EXPECT_EQ(r.heights(k % 3, k / 3), k + 1) << k;
            EXPECT_EQ(r.info.scanSize, 10000);
            // pixelSize is the scan size divided by n: 10000 / 3.
            EXPECT_DOUBLE_EQ(r.info.pixelSize, 10000.0 / 3);
            // The junk line after the ninth item is never parsed, so the extremes come only from
            // heights 1 to 9.
            EXPECT_EQ(r.info.inputMaximum, 9);
            EXPECT_EQ(r.info.inputMinimum, 1);
        }
    }
}

TEST(ImageReader, DataItemForms) {
    struct Case {
        std::string line;
        double value;
    };
    // Each line is the only item of a 1x1 image read with factor1 32768 and factor2 1, so the
    // height equals the parsed number. Blank items give 0, and either exponent letter, a leading
    // sign or leading zeros are accepted.
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {" 123 ", 123},
        {"\t7\t", 7},
        {"1.5E3", 1500},
        {"1.5e3", 1500},
        {"-64", -64},
        {"+64", 64},
        {"2.25", 2.25},
        {".5", 0.5},
        {"0012", 12},
        {"12345678901234567e-9", 12345678.901234567},
        {"0000000000000000001", 1},
    };
    for (const Case& c : cases) {
        const Read r = ReadText(Join(Plus(Header(HeaderLayout::PicoScan419), {c.line})), 1);
        EXPECT_EQ(r.heights(0, 0), c.value) << '"' << c.line << '"';
    }
}

TEST(ImageReader, CommaSeparatesItemsThatEachTakeOneLineOfTheDataSection) {
    // "1,2" fills two cells; a trailing comma gives an empty item (0); the
    // data end after N*N items even in the middle of a line.
    const Read r = ReadText(
        Join(Plus(Header(HeaderLayout::PicoScan419), {"1,2", "3,", "5,6,7", "8,9,junk"})), 3);
    // The data line "3," yields 3 and then an empty item, which counts as 0.
    const double expected[] = {1, 2, 3, 0, 5, 6, 7, 8, 9};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(r.heights(k % 3, k / 3), expected[k]) << k;

    // With n 2 only four items are needed. All four come from one line, so the fourth item lands
    // at (1, 1) and "end" is never parsed.
    const Read shortRow =
        ReadText(Join(Plus(Header(HeaderLayout::PicoScan419), {"1,2,3,4,end"})), 2);
    EXPECT_EQ(shortRow.heights(1, 1), 4);
}

TEST(ImageReader, EveryImageStartsFromAFreshGrid) {
    TempFolder dir;
    const std::string full = dir.file("full.dat");
    const std::string blanks = dir.file("blanks.dat");
    WriteFile(full, Join(Plus(Header(HeaderLayout::PicoScan419), {"9", "9", "9", "9"})));
    WriteFile(blanks, Join(Plus(Header(HeaderLayout::PicoScan419), {"5", "", "", ""})));
    ReaderCarry carry;
    HeightMatrix heights;
    // The first read fills every cell with 9. The second read's blank items must show 0, not these
    // 9s.
    ReadImage(full, 2, HeaderLayout::PicoScan419, carry, heights);
    const ImageInfo info = ReadImage(blanks, 2, HeaderLayout::PicoScan419, carry, heights);
    HeightMatrix expected(2);
    expected(0, 0) = 5;
    EXPECT_EQ(heights, expected);
    EXPECT_EQ(info.inputMaximum, 5);
    EXPECT_EQ(info.inputMinimum, 0);  // blank items are heights of 0

    // A read that fails leaves zeros, not the previous image.
    ReadImage(full, 2, HeaderLayout::PicoScan419, carry, heights);
    WriteFile(blanks, Join(Plus(Header(HeaderLayout::PicoScan419), {"5", "x", "", ""})));
    // "x" fails as the second item, after the read has begun writing the grid.
    EXPECT_THROW(ReadImage(blanks, 2, HeaderLayout::PicoScan419, carry, heights), Error);
    // Even after that failure the grid is all zeros of side 2, not the 9s left by the previous
    // read.
    EXPECT_EQ(heights, HeightMatrix(2));
}

// The data section holds exactly N*N values: a file cut short, or an image
// read with the wrong ImageResolution or header layout, is refused naming
// both counts instead of giving a grid of zeros or of shifted values.
TEST(ImageReader, DataSectionMustHoldExactlyNTimesNValues) {
    const auto header = Header(HeaderLayout::PicoScan419);
    // Builds count items cycling 0 to 6, so any count of values can be produced.
    auto values = [](int count) {
        std::vector<std::string> items;
        for (int k = 0; k < count; ++k) items.push_back(std::to_string(k % 7));
        return items;
    };
    struct Case {
        const char* name;
        std::string text;
        int n;
        HeaderLayout layout;
        std::vector<std::string> says;  // empty: read without an error
    };
    // Keeping 150 lines ends the file inside the header, before any data item.
    std::vector<std::string> cutHeader = header;
    cutHeader.resize(150);
    // The expected parts state both counts: 8 found against n*n = 16, 64 against 16, 16 against
    // 64, and 6 on a single line against 4. Text after exactly n*n items is accepted however long
    // it is.
    const Case cases[] = {
        {"cut in the data",
         Join(Plus(header, values(8))),
         4,
         HeaderLayout::PicoScan419,
         {"ends after 8 of the 16 values", "4 x 4", "ImageResolution 4"}},
        {"cut in the header",
         Join(cutHeader),
         2,
         HeaderLayout::PicoScan419,
         {"ends at line 150", "the 4 values"}},
        {"CR line ends",
         Join(Plus(header, values(4)), "\r"),
         2,
         HeaderLayout::PicoScan419,
         {"uses CR line ends; this reader needs LF or CR LF"}},
        {"larger image",
         Join(Plus(header, values(64))),
         4,
         HeaderLayout::PicoScan419,
         {"holds 64 values, more than the 16"}},
        {"smaller image",
         Join(Plus(header, values(16))),
         8,
         HeaderLayout::PicoScan419,
         {"ends after 16 of the 64 values"}},
        {"more values on the last line",
         Join(Plus(header, {"1,2,3,4,5,6"})),
         2,
         HeaderLayout::PicoScan419,
         {"holds 6 values, more than the 4"}},
        {"text after the data",
         Join(Plus(header, Plus(values(4), {"end", "12 34", "", "x,1"}))),
         2,
         HeaderLayout::PicoScan419,
         {}},
        {"long text after the data",
         Join(Plus(header, Plus(values(4), {std::string(9000, '7') + "x", ""}))),
         2,
         HeaderLayout::PicoScan419,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.file("img003.dat");
        WriteFile(path, c.text);
        ReaderCarry carry;
        HeightMatrix heights;
        // An empty says list marks a case that must read without error.
        if (c.says.empty()) {
            EXPECT_NO_THROW(ReadImage(path, c.n, c.layout, carry, heights));
            continue;
        }
        try {
            ReadImage(path, c.n, c.layout, carry, heights);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // Every message starts with the path, ahead of any detail.
            EXPECT_THAT(e.what(), ::testing::StartsWith(path));
            for (const std::string& part : c.says) EXPECT_THAT(e.what(), HasSubstr(part));
        }
    }
}

// z_v_to_angs and servo_range multiply every height, length_x every size: a
// value that is not a finite number other than 0 (a positive one for the
// scan size) is an error naming the file, the line and the text found,
// never a grid of zeros or of infinities.
TEST(ImageReader, HeightFactorsAndScanSizeMustBeUsable) {
    const HeaderLines at = HeaderLinesOf(HeaderLayout::PicoScan419);
    struct Case {
        int line;
        std::string text;
        std::string shown;
    };
    // Each case replaces one value line. shown is the part of the message quoting the text found
    // after the key; it is escaped, so a NUL byte appears as \x00.
    const Case cases[] = {
        {at.heightFactor1, "z_v_to_angs   0", "z_v_to_angs \"   0\""},
        {at.heightFactor1, "z_v_to_angs   NaN", "\"   NaN\""},
        {at.heightFactor1, "z_v_to_angs   abc", "\"   abc\""},
        {at.heightFactor1, "z_v_to_angs", "\"\""},
        {at.heightFactor1, "z_v_to_angs   1e400", "\"   1e400\""},
        {at.heightFactor2, "servo_range   0.0", "servo_range"},
        {at.heightFactor2, "servo_range   -1D999", "servo_range"},
        {at.scanSize, "length_x", "length_x \"\""},
        {at.scanSize, "length_x      0", "length_x"},
        {at.scanSize, "length_x      -5000", "length_x"},
        {at.heightFactor2, std::string("servo_range   \0", 15), "\"   \\x00\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines = Header(HeaderLayout::PicoScan419);
        // Header lines are 1-based, hence c.line - 1.
        lines[c.line - 1] = c.text;
        TempFolder dir;
        const std::string path = dir.file("img005.dat");
        // A single item with n 1 leaves only the replaced header line able to fail.
        WriteFile(path, Join(Plus(lines, {"1"}), "\n"));
        ReaderCarry carry;
        HeightMatrix heights;
        EXPECT_THAT(
            [&] { ReadImage(path, 1, HeaderLayout::PicoScan419, carry, heights); },
            ::testing::ThrowsMessage<Error>(AllOf(
                HasSubstr(path + " line " + std::to_string(c.line) + ": "), HasSubstr(c.shown))));
    }
    // Input bytes are shown escaped.
    EXPECT_THAT([&] { ReadText(Join(Plus(Header(HeaderLayout::PicoScan419), {"25\r096"})), 1); },
                ::testing::ThrowsMessage<Error>(HasSubstr("line 201: data item \"25\\r096\"")));
    // Finite factors whose heights pass 32 bits are refused where they are
    // read, quoting the data item as written and never "Infinity".
    const struct {
        double factor1, factor2;
        std::string item, says;
    } heights[] = {
        {1e300, 1, "30000",
         "line 201: height 9.1552734375E+299 of data item \"30000\" does not fit"},
        {1e308, 1e10, "65536", "line 201: the height of data item \"65536\" does not fit"},
        {32768, 1, " -1e300", "line 201: height -1E+300 of data item \" -1e300\" does not fit"},
    };
    for (const auto& h : heights) {
        const auto lines = Plus(Header(HeaderLayout::PicoScan419, h.factor1, h.factor2), {h.item});
        EXPECT_THAT(
            [&] { ReadText(Join(lines), 1); },
            ::testing::ThrowsMessage<Error>(AllOf(HasSubstr(h.says), Not(HasSubstr("Infinity")))));
    }
}

TEST(ImageReader, ExtremesStartAtZeroAndOneHundredMillion) {
    struct Case {
        std::vector<std::string> items;
        double maximum;
        int32_t minimum;
    };
    // The maximum is taken from unrounded heights and never falls below its starting 0. The
    // minimum is taken from heights rounded half to even and never rises above its starting
    // 100000000. In the last case every item is at least 2e8, so the minimum stays at 100000000.
    const Case cases[] = {
        {{"3.7", "9", "9", "9"}, 9, 4},
        {{"3.7", "3.2", "9", "9"}, 9, 3},
        {{"0.3", "0.2", "0.4", "0.3"}, 0.4, 0},  // 0.2 is not below the rounded 0
        {{"2.5", "8", "8", "8"}, 8, 2},          // halves to even
        {{"-1", "-2.5", "-3", "-1"}, 0, -3},     // all negative: maximum stays 0
        {{"200000000", "3e8", "2e8", "2e8"}, 3e8, 100000000},
    };
    for (const Case& c : cases) {
        const Read r = ReadText(Join(Plus(Header(HeaderLayout::PicoScan419), c.items)), 2);
        EXPECT_EQ(r.info.inputMaximum, c.maximum) << c.items[0] << "," << c.items[1];
        EXPECT_EQ(r.info.inputMinimum, c.minimum) << c.items[0] << "," << c.items[1];
    }
}

TEST(ImageReader, HeaderValuesCarryOverFromImageToImage) {
    TempFolder dir;
    const std::string first = dir.file("a.dat");
    // The values go in at factor1 256, factor2 2 and scan size 8000; the checks below expect the
    // carry to hold them after the read.
    WriteFile(first, Join(Plus(Header(HeaderLayout::PicoScan419, 256, 2, 8000), {"64"})));
    ReaderCarry carry;
    HeightMatrix heights;
    const ImageInfo info = ReadImage(first, 1, HeaderLayout::PicoScan419, carry, heights);
    // 64 * 256 * 2 / 32768 = 1.
    EXPECT_EQ(heights(0, 0), 1);
    EXPECT_EQ(carry.heightFactor1, 256);
    EXPECT_EQ(carry.heightFactor2, 2);
    EXPECT_EQ(carry.scanSize, 8000);
    // With n 1 the pixel size equals the scan size.
    EXPECT_EQ(info.pixelSize, 8000);
}

TEST(ImageReader, LongHeaderLinesAreSkippedAcrossBlocks) {
    std::vector<std::string> lines = Header(HeaderLayout::PicoScan419);
    lines[4] = std::string(700 * 1024, 'h');
    lines[150] = std::string(300 * 1024, 'h');
    const Read r = ReadText(Join(Plus(lines, {"7"})), 1);
    EXPECT_EQ(r.heights(0, 0), 7);
    EXPECT_EQ(r.info.scanSize, 5000);
}

// Items of a plain whole number are converted on a short path; both paths
// give the same heights. The plain file crosses the reader's block boundary
// and mixes in items the short path leaves (16 digits, a sign, a blank, LF
// alone); the same values with a blank behind each take the general path
// throughout.
TEST(ImageReader, PlainWholeNumbersReadAsTheGeneralPathReadsThem) {
    constexpr int n = 256;
    std::vector<std::string> plain, padded;
    // A fixed linear congruential sequence makes both files hold the same 65536 values on every
    // run.
    unsigned state = 12345;
    for (int k = 0; k < n * n; ++k) {
        state = state * 1103515245u + 12345u;
        const unsigned value = (state >> 8) % 70000;
        std::string item = std::to_string(value);
        if (k % 997 == 0) item = "0000000000000" + item;  // 16 digits and more
        if (k % 1009 == 0) item = "+" + item;
        if (k % 1013 == 0) item = " " + item;
        // Every 101st item ends with LF alone instead of CR LF.
        plain.push_back(item + (k % 101 == 0 ? "\n" : "\r\n"));
        // The trailing blank before the line end keeps every padded item off the short path.
        padded.push_back(std::to_string(value) + " \r\n");
    }
    auto text = [](const std::vector<std::string>& items) {
        std::string t = Join(Header(HeaderLayout::PicoScan419));
        for (const std::string& item : items) t += item;
        return t;
    };
    const Read fast = ReadText(text(plain), n);
    const Read general = ReadText(text(padded), n);
    EXPECT_EQ(fast.heights, general.heights);
    EXPECT_EQ(fast.info.inputMaximum, general.info.inputMaximum);
    EXPECT_EQ(fast.info.inputMinimum, general.info.inputMinimum);
}

// A replay's first image, read while checking, is handed to the run as the
// run's own read would give it; any other read reads the file.
TEST(ImageReader, AReadAheadIsTakenOnceAndOnlyForTheSameRead) {
    TempFolder dir;
    const std::string path = dir.file("img000.dat");
    WriteFile(path, Join(Plus(Header(HeaderLayout::PicoScan419, 256, 2, 8000),
                              {"64", "128", "192", "256"})));
    // Reads and keeps the image once, as a check before a replay would.
    ImageReadAhead ahead = ImageReadAhead::Read(path, 2, HeaderLayout::PicoScan419);

    ReaderCarry fresh, carried{1, 2, 3}, carry;
    HeightMatrix heights, direct;
    // A take is refused for a different path, n or layout, or for a carry that is not default.
    // Each refusal must leave the carry default and the grid empty.
    EXPECT_FALSE(ahead.take(dir.file("img001.dat"), 2, HeaderLayout::PicoScan419, fresh, heights));
    EXPECT_FALSE(ahead.take(path, 1, HeaderLayout::PicoScan419, fresh, heights));
    EXPECT_FALSE(ahead.take(path, 2, HeaderLayout::PicoScan50, fresh, heights));
    EXPECT_FALSE(ahead.take(path, 2, HeaderLayout::PicoScan419, carried, heights));
    EXPECT_EQ(fresh, ReaderCarry{});
    EXPECT_TRUE(heights.empty());

    // The file changes after the check: the run takes what was checked.
    const ImageInfo read = ReadImage(path, 2, HeaderLayout::PicoScan419, carry, direct);
    // Overwriting the file shows that the take below hands over the stored result instead of
    // reading again.
    WriteFile(path, "changed");
    const std::optional<ImageInfo> taken =
        ahead.take(path, 2, HeaderLayout::PicoScan419, fresh, heights);
    ASSERT_TRUE(taken);
    EXPECT_EQ(heights, direct);
    EXPECT_EQ(fresh, carry);
    EXPECT_EQ(taken->scanSize, read.scanSize);
    EXPECT_EQ(taken->inputMaximum, read.inputMaximum);
    EXPECT_EQ(taken->inputMinimum, read.inputMinimum);
    ReaderCarry again;
    // A second take of the same read is refused, so the read-ahead is handed over at most once.
    EXPECT_FALSE(ahead.take(path, 2, HeaderLayout::PicoScan419, again, heights));
}

TEST(ImageReader, ErrorsNameTheFileAndLine) {
    const auto header = Header(HeaderLayout::PicoScan419);
    std::vector<std::string> shortValue = header;
    shortValue[100] = "servo_rang";
    std::vector<std::string> longValue = header;
    longValue[10] = "z_v_to_angs " + std::string(5000, '1');
    struct Case {
        std::string text;
        int n;
        std::string where;
    };
    const Case cases[] = {
        {Join(shortValue), 1, "line 101"},
        {Join(longValue), 1, "line 11"},
        {Join(Plus(header, {"1", "abc"})), 2, "line 202"},
        {Join(Plus(header, {"12 34"})), 2, "line 201"},
        {Join(Plus(header, {"1", "2", "3,x"})), 2, "line 203"},
        {Join(Plus(header, {"1e999"})), 1, "line 201"},
        {Join(Plus(header, {"inf"})), 1, "line 201"},
        {Join(Plus(header, {"nan"})), 1, "line 201"},
        {Join(Plus(header, {"--5"})), 1, "line 201"},
        {Join(Plus(header, {"0x10"})), 1, "line 201"},
        {Join(Plus(header, {"5abc"})), 1, "line 201"},
        {Join(Plus(header, {"-1e300"})), 1, "line 201"},  // minimum beyond 32 bits
        {Join(Plus(header, {"1", std::string(5000, '1')})), 2, "line 202"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string path = dir.file("img007.dat");
        WriteFile(path, c.text);
        ReaderCarry carry;
        HeightMatrix heights;
        try {
            ReadImage(path, c.n, HeaderLayout::PicoScan419, carry, heights);
            ADD_FAILURE() << "no error for " << c.where;
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), AllOf(HasSubstr(path), HasSubstr(c.where + ":")));
        }
    }
}

TEST(ImageReader, RefusesMissingFilesAndBadResolutionBeforeTouchingTheGrid) {
    TempFolder dir;
    const std::string path = dir.file("img000.dat");
    WriteFile(path, Join(Header(HeaderLayout::PicoScan419)));
    // An n of 0, a negative one, one past kMaxImageResolution or 65536 is refused. The 1x1 grid of
    // 42 must come back unchanged, so this check runs before the grid is reset.
    for (const int n : {0, -1, kMaxImageResolution + 1, 1 << 16}) {
        ReaderCarry carry;
        HeightMatrix heights(1, 42.0);
        EXPECT_THAT([&] { ReadImage(path, n, HeaderLayout::PicoScan419, carry, heights); },
                    ::testing::ThrowsMessage<Error>(HasSubstr(path)))
            << n;
        EXPECT_EQ(heights, HeightMatrix(1, 42.0));
    }
    // A missing file and an empty file name are both refused, with the given path in the message.
    for (const std::string& missing : {dir.file("img001.dat"), dir.file("")}) {
        ReaderCarry carry;
        HeightMatrix heights;
        EXPECT_THAT([&] { ReadImage(missing, 2, HeaderLayout::PicoScan419, carry, heights); },
                    ::testing::ThrowsMessage<Error>(HasSubstr(missing)));
    }
}

TEST(ImageFileName, IndexTextBetweenBaseAndExtension) {
    // The whole part is zero-padded to three digits, so 9 becomes 009 and 2.5 becomes 002.5. Four
    // digits stay as they are, and -1 is written without padding.
    const std::pair<double, const char*> cases[] = {
        {0, "000"},   {9, "009"},     {10, "010"}, {99, "099"},
        {100, "100"}, {1000, "1000"}, {-1, "-1"},  {2.5, "002.5"},
    };
    for (const auto& [index, middle] : cases) {
        EXPECT_EQ(ImageFileName("/data/scan", index, ".dat"),
                  std::string("/data/scan") + middle + ".dat");
    }
}

}  // namespace
}  // namespace tower

namespace tower {
namespace {

// A file rewritten while it is read (here its modification time moves all
// the while, as a writer's would) is an error naming it, never a grid of two
// images; once it stands still it reads again.
TEST(ImageReader, AFileThatChangesWhileItIsReadIsAnError) {
    TempFolder dir;
    const std::string path = dir.file("img000.dat");
    // 512 * 512 items make the read long enough for the modification time to move while it runs.
    const int n = 512;
    WriteFile(path, Join(Plus(Header(HeaderLayout::PicoScan419),
                              std::vector<std::string>(n * n, "1"))));
    std::atomic<bool> writing{true};
    // Keeps setting the modification time to ever larger whole seconds, as a process rewriting the
    // file would.
    std::thread writer([&] {
        for (long tick = 1; writing; ++tick) {
            const timespec times[2] = {{tick, 0}, {tick, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    });
    bool named = false;
    // A single read may still finish between two time changes, so up to 50 tries are made until
    // one fails with the expected message.
    for (int attempt = 0; attempt < 50 && !named; ++attempt) {
        HeightMatrix heights;
        ReaderCarry carry;
        try {
            ReadImage(path, n, HeaderLayout::PicoScan419, carry, heights);
        } catch (const Error& e) {
            named = std::string(e.what()).starts_with(path + " changed while it was read");
        }
    }
    writing = false;
    writer.join();
    EXPECT_TRUE(named);
    HeightMatrix heights;
    ReaderCarry carry;
    // Once the writer thread has stopped, the same file must read without error.
    EXPECT_NO_THROW(ReadImage(path, n, HeaderLayout::PicoScan419, carry, heights));
}

}  // namespace
}  // namespace tower
