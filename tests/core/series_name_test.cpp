/*
 * Tests SplitSeriesName and IsSeriesFileName, which work on file names ending in three digits, a
 * dot and three characters.
 */
#include "core/series_name.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

TEST(SeriesName, SplitsOffTheLastSevenCharacters) {
    struct Case {
        const char* path;
        const char* base;  // nullptr: no series name
        const char* extension;
    };
    // Characters are counted in UTF-8, so "é" counts once. The split takes the last seven
    // characters without checking that they are digits.
    const Case cases[] = {
        {"/data/scan042.dat", "/data/scan", ".dat"},
        {"000.dat", "", ".dat"},
        {"/d/a\xC3\xA9"  // "é" is two bytes and one character
         "00.STP",
         "/d/a", ".STP"},
        {"/d/scan00\xC3\xA9.dat", "/d/scan", ".dat"},
        {"a.dat", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto name = SplitSeriesName(c.path);
        ASSERT_EQ(name.has_value(), c.base != nullptr);
        if (!name) continue;
        EXPECT_EQ(name->base, c.base);
        EXPECT_EQ(name->extension, c.extension);
    }
}

TEST(SeriesName, FileNameEndsInThreeDigitsADotAndThreePlainCharacters) {
    struct Case {
        const char* path;
        bool isSeries;
    };
    // IsSeriesFileName is stricter: the three must be digits, a dot must come fourth from the end,
    // and the extension may not hold a slash, backslash, space or non-ASCII character.
    const Case cases[] = {
        {"/data/img000.dat", true}, {"000.dat", true},
        {"/d/scan123.STP", true},   {"00.dat", false},
        {"/d/img0a0.dat", false},   {"/d/img000_dat", false},
        {"/d/img000.d/t", false},   {"/d/img000.d\\t", false},
        {"/d/img000.d t", false},   {"/d/img000.d\xC3\xA9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSeriesFileName(c.path), c.isSeries) << c.path;
}

}  // namespace
}  // namespace tower
