/*
 * Tests the levelled output files. LevelledFileName builds a path from a base, a word constant, an
 * index padded to three digits and an extension. WriteLevelledFile writes a HeightMatrix as text,
 * one CR LF line per first index with comma-separated values; it replaces an existing file and
 * fails with an Error naming a path it cannot write.
 */
#include "io/levelled_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using test::FolderEntries;
using ::testing::HasSubstr;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(LevelledFile, NamesDifferOnlyInTheWord) {
    // Only the word part differs between the two constants; an index of four digits is not cut.
    EXPECT_EQ(LevelledFileName("/d/scan", kTiltedWord, 5, ".dat"), "/d/scanTilted005.dat");
    EXPECT_EQ(LevelledFileName("/d/scan", kFlattenWord, 5, ".dat"), "/d/scanFlatten005.dat");
    EXPECT_EQ(LevelledFileName("scan", kTiltedWord, 1234, ".txt"), "scanTilted1234.txt");
    EXPECT_EQ(LevelledFileName("scan", kFlattenWord, 1234, ".txt"), "scanFlatten1234.txt");
}

TEST(LevelledFile, OneLinePerFirstIndexReplacingTheOldFile) {
    TempFolder dir;
    const std::string path = dir.file("scanTilted000.dat");
    HeightMatrix one(1, 3.0);
    WriteLevelledFile(dir.file("one.dat"), one);
    // A 1x1 matrix gives a single value followed by CR LF.
    EXPECT_EQ(ReadFile(dir.file("one.dat")), "3\r\n");

    // An older matrix of the same side is replaced.
    WriteFile(path, "9,9,9\n9,9,9\n9,9,9\n");

    HeightMatrix m(3);
    m(0, 0) = -2;
    m(0, 1) = 3;
    m(0, 2) = 0.5;
    m(1, 0) = -0.25;
    m(1, 1) = 1.5E+20;
    m(2, 2) = 123456.789;
    WriteLevelledFile(path, m);
    // Line i holds m(i, 0), m(i, 1), m(i, 2). 1.5E+20 keeps its exponent form, unset cells print
    // 0, and none of the old 9s remain.
    EXPECT_EQ(ReadFile(path), "-2,3,0.5\r\n-0.25,1.5E+20,0\r\n0,0,123456.789\r\n");
    // Only one.dat and the replaced file remain, so the write leaves no other file behind.
    EXPECT_EQ(FolderEntries(dir.path()).size(), 2u);
}

TEST(LevelledFile, UnwritablePathIsAnErrorNamingIt) {
    TempFolder dir;
    // The folder gone does not exist, so the file cannot be created in it.
    const std::string path = dir.file("gone/scanFlatten000.dat");
    EXPECT_THAT([&] { WriteLevelledFile(path, HeightMatrix(2)); },
                ::testing::ThrowsMessage<Error>(HasSubstr(path)));
}

}  // namespace
}  // namespace tower
