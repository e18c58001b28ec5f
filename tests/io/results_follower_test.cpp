#include "io/results_follower.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/error.h"
#include "io/results_file.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using ::testing::HasSubstr;
using test::TempFolder;

ResultsRow Row(double index) {
    ResultsRow row;
    row.fileNumber = index;
    row.volume = 2e-7 * (index + 1);
    return row;
}

void Append(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

std::vector<std::string> Indices(const ResultsUpdate& update) {
    std::vector<std::string> indices;
    for (const auto& row : update.rows) indices.push_back(row.at(0));
    return indices;
}

// A growing file is read in pieces: the whole file first, then only the rows
// appended since, a half-written row once its end is there.
TEST(ResultsFollower, ReadsOnlyWhatWasAppended) {
    TempFolder dir;
    const std::string path = dir.file("results.dat");
    WriteResultsHeader(path);
    AppendResultsRow(path, Row(0));
    ResultsFollower follower(path);
    EXPECT_EQ(follower.unreadBytes(), std::filesystem::file_size(path));
    ResultsUpdate update = follower.read();
    EXPECT_TRUE(update.whole);
    EXPECT_EQ(update.columns.size(), 14u);
    EXPECT_EQ(update.columns.at(3), "Volume");
    EXPECT_EQ(Indices(update), std::vector<std::string>{"0"});
    EXPECT_EQ(follower.unreadBytes(), 0u);

    AppendResultsRow(path, Row(1));
    const std::string second = ResultsRowText(Row(2));
    Append(path, second.substr(0, 10));
    update = follower.read();
    EXPECT_FALSE(update.whole);
    EXPECT_EQ(Indices(update), std::vector<std::string>{"1"});
    EXPECT_EQ(follower.unreadBytes(), 10u);
    Append(path, second.substr(10));
    update = follower.read();
    EXPECT_FALSE(update.whole);
    EXPECT_EQ(Indices(update), std::vector<std::string>{"2"});
    EXPECT_TRUE(follower.read().rows.empty());
}

// A file that is not the one read before, or not as it was, is read whole:
// replaced by a new header, cut short, or changed in the bytes already read.
// A bad row names its line counted over all reads.
TEST(ResultsFollower, StartsOverWhenTheFileIsNotTheOneReadBefore) {
    TempFolder dir;
    const std::string path = dir.file("results.dat");
    WriteResultsHeader(path);
    AppendResultsRow(path, Row(0));
    AppendResultsRow(path, Row(1));
    ResultsFollower follower(path);
    ASSERT_EQ(follower.read().rows.size(), 2u);

    WriteResultsHeader(path);  // Save As again: a new file by rename
    ResultsUpdate update = follower.read();
    EXPECT_TRUE(update.whole);
    EXPECT_TRUE(update.rows.empty());

    AppendResultsRow(path, Row(5));
    AppendResultsRow(path, Row(6));
    ASSERT_EQ(follower.read().rows.size(), 2u);
    // Cut back by its last row.
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size - ResultsRowText(Row(6)).size());
    update = follower.read();
    EXPECT_TRUE(update.whole);
    EXPECT_THAT(Indices(update), ::testing::ElementsAre("5"));

    {
        // The row rewritten in place, and another appended.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(size - 2 * ResultsRowText(Row(6)).size() + 1));
        file << "9";
    }
    AppendResultsRow(path, Row(7));
    update = follower.read();
    EXPECT_TRUE(update.whole);
    EXPECT_THAT(Indices(update), ::testing::ElementsAre("9", "7"));

    Append(path, "1,2,3\r\n");
    try {
        follower.read();
        ADD_FAILURE() << "a row of three values was taken";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("results.dat line 4: 3 values, the header names 14"));
    }
}

// Rows without the header above them (the file deleted and written anew
// by something else) are refused as a whole, naming the file; so are an
// empty file and one that is not a regular file.
TEST(ResultsFollower, RefusesAFileThatDoesNotStartWithTheHeader) {
    TempFolder dir;
    const std::string path = dir.file("rows.dat");
    Append(path, ResultsRowText(Row(1)) + ResultsRowText(Row(2)));
    ResultsFollower follower(path);
    EXPECT_THROW(
        {
            try {
                follower.read();
            } catch (const Error& e) {
                EXPECT_THAT(e.what(), HasSubstr("rows.dat does not start with the results header"));
                throw;
            }
        },
        Error);
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    EXPECT_THROW(follower.read(), Error);
    WriteResultsHeader(path);
    EXPECT_TRUE(follower.read().whole);
    ResultsFollower folder(dir.path().string());
    EXPECT_THROW(folder.read(), Error);
}

}  // namespace
}  // namespace tower
