/*
 * Tests the results file: its fixed header line, rewriting an existing file down to that header, a
 * pending file that replaces the old one only when committed, rows appended to a missing file,
 * errors that name the file, the text layout of one row, and MakeResultsRow. MakeResultsRow takes
 * a ResultsReference that image 0 fills and later images compare against. The order of calls
 * therefore matters: percentages are relative to what image 0 stored, and stay empty when it
 * stored nothing.
 */
#include "io/results_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "core/error.h"
#include "io/atomic_file.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using ::testing::HasSubstr;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(ResultsFile, HeaderLineIs212Characters) {
    // 212 counts the header without the CRLF the file puts after it.
    EXPECT_EQ(kResultsHeader.size(), 212u);
    EXPECT_TRUE(kResultsHeader.starts_with("FileNumber ,ThetaX, ThetaY,  Volume ,"));
    EXPECT_TRUE(kResultsHeader.ends_with(", HeightWidthRatio, RMS_Roughness"));
}

TEST(ResultsFile, SaveAsEmptiesAnExistingFileToTheHeader) {
    TempFolder dir;
    const std::string path = dir.file("results.dat");
    WriteFile(path, std::string(kResultsHeader) + "\r\n 1 , 2 ,\r\n");
    WriteResultsHeader(path);
    EXPECT_EQ(ReadFile(path), std::string(kResultsHeader) + "\r\n");
}

// A replay builds its results file under no name: abandoned, the old file
// stands whole and nothing new shows in its folder; committed, it is the new
// file under the run's lock.
TEST(ResultsFile, APendingFileReplacesTheOldOnlyWhenCommitted) {
    TempFolder dir;
    const std::string path = dir.file("results.dat");
    const std::string old = std::string(kResultsHeader) + "\r\n 1 , 2 ,\r\n";
    WriteFile(path, old);
    {
        // Destroyed without commit: the old file and the folder must be as they were.
        PendingFile abandoned(path, {FileKind::Results});
        abandoned.writer().write("new");
    }
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"results.dat"});

    // The lock goes over to the new file as it takes the name.
    ResultsLock lock(path);
    {
        PendingFile header(path, {FileKind::Results});
        header.writer().write(std::string(kResultsHeader) + "\r\n");
        // The commit callback receives the new file's descriptor. Moving the lock onto it keeps
        // the run's lock on the file that now holds the name.
        header.commit(Durability::Synced, [&](int fd) { lock.moveTo(fd, path); });
    }
    EXPECT_EQ(ReadFile(path), std::string(kResultsHeader) + "\r\n");
    EXPECT_TRUE(lock.held());
    EXPECT_THAT([&] { ResultsLock second(path); },
                ::testing::ThrowsMessage<Error>(HasSubstr("in use")));
    EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"results.dat"});
}

TEST(ResultsFile, RowsAreAppendedAndAMissingFileIsCreatedWithoutHeader) {
    TempFolder dir;
    const std::string path = dir.file("results.dat");
    ResultsRow row;
    row.fileNumber = 12;
    AppendResultsRow(path, row);
    row.fileNumber = 13;
    AppendResultsRow(path, row);
    // Empty columns remain as bare commas with the blank runs that fill the fixed zones. A missing
    // file gets no header from an append.
    EXPECT_EQ(ReadFile(path), " 12 ,," + std::string(8, ' ') + ",,,,,,,," + std::string(6, ' ') +
                                  ",,,\r\n 13 ,," + std::string(8, ' ') + ",,,,,,,," +
                                  std::string(6, ' ') + ",,,\r\n");
}

TEST(ResultsFile, AppendErrorsNameTheFile) {
    TempFolder dir;
    const std::string missingFolder = dir.file("none/results.dat");
    EXPECT_THAT([&] { AppendResultsRow(missingFolder, ResultsRow{}); },
                ::testing::ThrowsMessage<Error>(HasSubstr(missingFolder)));
    // A device is never written as a results file (a full disk: tests/faults).
    if (::access("/dev/full", F_OK) == 0) {
        EXPECT_THAT([&] { AppendResultsRow("/dev/full", ResultsRow{}); },
                    ::testing::ThrowsMessage<Error>(HasSubstr("/dev/full is not a regular file")));
    }
}

TEST(ResultsRowText, PrintLayout) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 8E-4 prints as 0.0008, while 1.5E+20 keeps its exponent. A negative value starts right after
    // the comma, and any other value starts with a blank.
    ResultsRow full{1, 0.5, -0.25, 2, 10, 0.03, 0.04, -5, 66.5, 8E-4, 0.04, 0.02, 2, 1.5E+20};
    ResultsRow worked = full;
    worked.fileNumber = 5;
    worked.thetaX = 1.25;
    ResultsRow noTilt = full;
    noTilt.thetaX.reset();
    noTilt.thetaY = 0;
    // Blanks fill the first zone to column 14: " 1 , 0.5 ," is 10 characters plus 4, " 5 , 1.25 ,"
    // is 11 plus 3, " 1 ,," is 5 plus 9. The second zone ends at column 70: 14 + 50 + 6, 14 + 47 +
    // 9 without tilt, 14 + 43 + 13 without percentages.
    ResultsRow atBoundary = full;  // " 5 , 1.23456 ," is exactly 14 characters
    atBoundary.fileNumber = 5;
    atBoundary.thetaX = 1.23456;
    ResultsRow noPercentages = full;
    noPercentages.volumeIncrease.reset();
    // An empty optional and a NaN both print as nothing between the commas.
    noPercentages.heightIncrease = nan;

    struct Case {
        const char* name;
        ResultsRow row;
        std::string text;
    };
    const std::string middle = "-0.25 , 2 , 10 , 0.03 , 0.04 ,-5 , 66.5 , 0.0008 ,";
    const std::string tail = " 0.04 , 0.02 , 2 , 1.5E+20 \r\n";
    auto blanks = [](std::size_t k) { return std::string(k, ' '); };
    const Case cases[] = {
        {"full", full, " 1 , 0.5 ," + blanks(4) + middle + blanks(6) + tail},
        {"worked", worked, " 5 , 1.25 ," + blanks(3) + middle + blanks(6) + tail},
        {"no tilt stage", noTilt,
         " 1 ,," + blanks(9) + " 0 , 2 , 10 , 0.03 , 0.04 ,-5 , 66.5 , 0.0008 ," + blanks(9) +
             tail},
        {"already at a zone start", atBoundary, " 5 , 1.23456 ," + middle + blanks(6) + tail},
        {"empty percentages", noPercentages,
         " 1 , 0.5 ," + blanks(4) + "-0.25 , 2 ,, 0.03 , 0.04 ,, 66.5 , 0.0008 ," + blanks(13) +
             tail},
    };
    // The worked layout: eleven characters, three blanks, ThetaY's minus sign in column 15.
    EXPECT_EQ(ResultsRowText(worked).substr(0, 15), " 5 , 1.25 ,   -");
    for (const Case& c : cases) {
        const std::string line = ResultsRowText(c.row);
        EXPECT_EQ(line, c.text) << c.name;
    }
}

// Volume 2E12 becomes 2 and heights 400 and 500 become 0.04 and 0.05. Width 400 and length 200
// become 0.04 and 0.02, give 8E-4 as their product over 1E8, and give a ratio of 400 / 200 = 2.
TEST(MakeResultsRow, ScalesAndComparesWithImageZero) {
    ResultsReference reference;
    RawMeasurements raw;
    raw.index = 0;
    raw.thetaX = 0.5;
    raw.thetaY = -0.25;
    raw.volume = 2E12;
    raw.averageHeight = 400;
    raw.heightFromBottom = 500;
    raw.width = 400;
    raw.length = 200;
    raw.rmsRoughness = 1.5;

    // Image 0 stores volume 2 and height 0.04 in the reference, and its own increases are 0.
    const ResultsRow first = MakeResultsRow(raw, reference);
    EXPECT_EQ(first.fileNumber, 0);
    EXPECT_EQ(first.thetaX, 0.5);
    EXPECT_EQ(first.thetaY, -0.25);
    EXPECT_EQ(first.volume, 2);
    EXPECT_EQ(first.volumeIncrease, 0);
    EXPECT_EQ(first.averageHeight, 0.04);
    EXPECT_EQ(first.heightFromBottom, 0.05);
    EXPECT_EQ(first.heightIncrease, 0);
    EXPECT_EQ(first.areaFromVolume, (2E12 / 400) / 1E8);
    EXPECT_EQ(first.areaHalfMax, 8E-4);
    EXPECT_EQ(first.averageWidth, 0.04);
    EXPECT_EQ(first.averageLength, 0.02);
    EXPECT_EQ(first.heightWidthRatio, 2);
    EXPECT_EQ(first.rmsRoughness, 1.5);
    EXPECT_EQ(reference.volume, 2);
    EXPECT_EQ(reference.height, 0.04);

    raw.index = 1;
    raw.volume = 3E12;
    raw.averageHeight = 300;
    // Against image 0: volume 3 is +50%, height 0.03 is -25%.
    const ResultsRow second = MakeResultsRow(raw, reference);
    EXPECT_EQ(second.volumeIncrease, 100 * (3.0 - 2) / 2);
    EXPECT_EQ(second.heightIncrease, 100 * (0.03 - 0.04) / 0.04);
    EXPECT_EQ(reference.volume, 2);  // only image 0 sets it
}

TEST(MakeResultsRow, ZeroDivisorsAndMissingReferenceGiveEmptyColumns) {
    // A run that did not start at image 0, with a zero height and length.
    ResultsReference reference;
    RawMeasurements raw;
    raw.index = 3;
    raw.volume = 2E12;
    raw.averageHeight = 0;
    raw.width = 400;
    raw.length = 0;
    const ResultsRow row = MakeResultsRow(raw, reference);
    EXPECT_FALSE(row.thetaX);
    EXPECT_EQ(row.thetaY, 0);
    EXPECT_FALSE(row.volumeIncrease);
    EXPECT_FALSE(row.heightIncrease);
    EXPECT_FALSE(row.areaFromVolume);
    EXPECT_FALSE(row.heightWidthRatio);
    EXPECT_EQ(row.areaHalfMax, 0);
    EXPECT_FALSE(reference.volume);

    // Image 0 with zero volume and height: its own percentages are empty too.
    raw.index = 0;
    // Zero volume and height leave the reference empty, so even image 0 gets no percentages; index
    // 0 still prints as " 0 ,".
    raw.volume = 0;
    const ResultsRow zero = MakeResultsRow(raw, reference);
    EXPECT_FALSE(zero.volumeIncrease);
    EXPECT_FALSE(zero.heightIncrease);
    EXPECT_EQ(ResultsRowText(zero).substr(0, 4), " 0 ,");
}

// A missing width or length empties its own column, areaHalfMax and the ratio; areaFromVolume uses
// only volume and height.
TEST(MakeResultsRow, AnUnknownWidthOrLengthEmptiesTheColumnsBuiltOnIt) {
    struct Case {
        const char* name;
        std::optional<double> width, length;
    };
    for (const Case& c : {Case{"no width", std::nullopt, 200.0}, Case{"no length", 400.0, std::nullopt},
                          Case{"neither", std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        ResultsReference reference;
        RawMeasurements raw;
        raw.volume = 2E12;
        raw.averageHeight = 400;
        raw.width = c.width;
        raw.length = c.length;
        const ResultsRow row = MakeResultsRow(raw, reference);
        EXPECT_EQ(row.averageWidth.has_value(), c.width.has_value());
        EXPECT_EQ(row.averageLength.has_value(), c.length.has_value());
        EXPECT_FALSE(row.areaHalfMax);
        EXPECT_FALSE(row.heightWidthRatio);
        EXPECT_EQ(row.areaFromVolume, (2E12 / 400) / 1E8);  // the rest stands
    }
}

}  // namespace
}  // namespace tower
