#include "io/results_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/error.h"
#include "io/results_file.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using test::TempFolder;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The file as the run writes it reads back with every column named, empty
// columns empty, and numbers in every written form (negative, exponent,
// after the zone-filling blanks) recovered exactly.
TEST(ResultsTable, ReadsBackWhatTheRunWrote) {
    TempFolder dir;
    const std::string path = dir.file("results.dat");
    WriteResultsHeader(path);
    ResultsRow first;  // no tilt stage yet, no reference: empty columns
    first.fileNumber = 3;
    first.thetaY = 0;
    first.volume = 2.5e-7;
    first.averageHeight = -0.0125;
    first.areaHalfMax = 1234.5;
    first.rmsRoughness = 0.1;
    ResultsRow second = first;
    second.fileNumber = 4;
    second.thetaX = -1.25;
    second.volumeIncrease = 12.5;
    AppendResultsRow(path, first);
    AppendResultsRow(path, second);

    const ResultsTable table = ReadResultsTable(path);
    ASSERT_EQ(table.columns.size(), 14u);
    EXPECT_EQ(table.columns.front(), "FileNumber");
    EXPECT_EQ(table.columns[4], "%_Vol_Increase");
    EXPECT_EQ(table.columns.back(), "RMS_Roughness");
    ASSERT_EQ(table.rows.size(), 2u);

    const std::size_t thetaX = *table.columnIndex("ThetaX");
    const std::size_t volume = *table.columnIndex(" Volume ");
    const std::size_t increase = *table.columnIndex("%_Vol_Increase");
    EXPECT_EQ(table.rows[0][thetaX], "");
    EXPECT_EQ(table.number(0, thetaX), std::nullopt);
    EXPECT_EQ(table.number(0, increase), std::nullopt);
    EXPECT_EQ(table.rows[0][volume], "2.5E-07");
    EXPECT_EQ(table.number(0, volume), 2.5e-7);
    EXPECT_EQ(table.number(0, *table.columnIndex("Average_Height")), -0.0125);
    EXPECT_EQ(table.number(0, *table.columnIndex("Area_Half_Max")), 1234.5);
    EXPECT_EQ(table.number(1, 0), 4);
    EXPECT_EQ(table.number(1, thetaX), -1.25);
    EXPECT_EQ(table.number(1, increase), 12.5);
    EXPECT_EQ(table.columnIndex("Volume_Increase"), std::nullopt);
}

TEST(ResultsTable, LineEndsBlankLinesAndCellsThatAreNoNumber) {
    const ResultsTable table =
        ParseResultsTable("A , B\n\r\n 1 , x \r\n\n-2E+03,\n 5 , 6", "t.dat");
    EXPECT_THAT(table.columns, ElementsAre("A", "B"));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0][1], "x");
    EXPECT_EQ(table.number(0, 1), std::nullopt);
    EXPECT_EQ(table.number(1, 0), -2000);
    EXPECT_EQ(table.number(1, 1), std::nullopt);
    EXPECT_EQ(table.number(2, 1), 6);  // the last line needs no line end

    EXPECT_TRUE(ParseResultsTable("", "t.dat").columns.empty());
    EXPECT_TRUE(ParseResultsTable("A,B\r\n", "t.dat").rows.empty());
}

TEST(ResultsTable, ARowOfAnotherWidthIsNamedByItsLine) {
    for (const char* text : {"A,B\r\n1,2\r\n1,2,3\r\n", "A,B\r\n1,2\r\n1\r\n"}) {
        try {
            ParseResultsTable(text, "r.dat");
            ADD_FAILURE() << text;
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("r.dat line 3"));
        }
    }
    TempFolder dir;
    EXPECT_THROW(ReadResultsTable(dir.file("missing.dat")), Error);
    // A FIFO by that name is refused at once, not waited on.
    ASSERT_EQ(::mkfifo(dir.file("fifo.dat").c_str(), 0600), 0);
    EXPECT_THROW(ReadResultsTable(dir.file("fifo.dat")), Error);
}

// A file read while a run appends to it: the row caught half-written waits
// for its line end instead of showing a cut value or failing the file.
TEST(ResultsTable, AnOpenLastLineCanBeHeldBack) {
    struct Case {
        const char* text;
        std::size_t columns, rows;
    };
    for (const Case& c :
         {Case{"A,B\r\n1,2\r\n3,4", 2, 1}, Case{"A,B\r\n1,2\r\n3", 2, 1},
          Case{"A,B\r\n1,2\r", 2, 0}, Case{"A,B\r\n1,2\r\n", 2, 1}, Case{"A,", 0, 0}}) {
        const ResultsTable table = ParseResultsTable(c.text, "r.dat", OpenLastLine::HoldBack);
        EXPECT_EQ(table.columns.size(), c.columns) << c.text;
        EXPECT_EQ(table.rows.size(), c.rows) << c.text;
    }
    EXPECT_THROW(ParseResultsTable("A,B\r\n1,2\r\n3", "r.dat"), Error);
}

// A missing value breaks the line; a row without an index is left out and
// does not break it; without an index column the rows count from 1.
TEST(ResultsTable, TrendSplitsAtMissingValues) {
    const ResultsTable table =
        ParseResultsTable("FileNumber,V\n0, 0\n1, 5\n2,\n3, 7\n,99\n4, 8\n5, x\n", "t.dat");
    EXPECT_EQ(TrendOf(table, 1), (TrendSegments{{{0, 0}, {1, 5}}, {{3, 7}, {4, 8}}}));

    const ResultsTable unindexed = ParseResultsTable("V\n2\n\n4\n", "t.dat");
    EXPECT_EQ(TrendOf(unindexed, 0), (TrendSegments{{{1, 2}, {2, 4}}}));
    EXPECT_TRUE(TrendOf(ParseResultsTable("FileNumber,V\n", "t.dat"), 1).empty());

    // Taken a row at a time, the trend is the same: a gap, a row without an
    // index or a value that is no number arriving last still splits or not.
    ResultsTable growing{table.columns, {}};
    GrowingTrend trend;
    for (const auto& row : table.rows) {
        growing.rows.push_back(row);
        ExtendTrend(trend, growing, 1);
        EXPECT_EQ(trend.segments, TrendOf(growing, 1)) << growing.rows.size() << " rows";
    }
}

}  // namespace
}  // namespace tower
