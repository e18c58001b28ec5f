/*
 * Tests NumberText, which writes a double in a general form with up to fifteen significant digits,
 * and ImageIndexText, which pads index numbers. The cases fix the switch to exponent form below
 * 0.0001 and from 1E+15 up, the two-digit minimum exponent, that negative zero prints as 0, and
 * that NaN and infinities print as words.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace tower {
namespace {

struct Case {
    double value;
    const char* text;
};

TEST(NumberText, GeneralForm) {
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {-2, "-2"},
        {1.25, "1.25"},
        {0.5, "0.5"},
        {-0.25, "-0.25"},
        {0.0002, "0.0002"},
        {0.0001, "0.0001"},
        {0.00002, "2E-05"},
        {2e-7, "2E-07"},
        {1.5e15, "1.5E+15"},
        {1e15, "1E+15"},
        {999999999999999.0, "999999999999999"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {100, "100"},
        {1e100, "1E+100"},
        {-1e-100, "-1E-100"},
        {0.1 + 0.2, "0.3"},
        {115, "115"},
        {57.5, "57.5"},
        {1234.5, "1234.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText(c.value), c.text) << c.value;
    }
}

TEST(NumberText, IgnoresTheUserLocale) {
    // A decimal comma would split a value across two comma-separated fields.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // Where de_DE is missing, the test runs under C and passes without testing a decimal comma.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "C");
    EXPECT_EQ(NumberText(1.25), "1.25");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumberText, NonFiniteValuesAreVisible) {
    EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(ImageIndexText, PadsSmallIndices) {
    // The integer part of a non-negative value is padded to three digits, so 2.5 gives 002.5;
    // negative values stay unpadded.
    const Case cases[] = {
        {0, "000"},   {7, "007"},  {9, "009"},   {10, "010"},   {42, "042"},   {99, "099"},
        {100, "100"}, {1000, "1000"}, {1234, "1234"}, {-1, "-1"}, {-3, "-3"}, {2.5, "002.5"},
        {99.5, "099.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageIndexText(c.value), c.text) << c.value;
    }
}

}  // namespace
}  // namespace tower
