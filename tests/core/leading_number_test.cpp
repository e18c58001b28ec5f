/*
 * Tests LeadingNumber, which reads the number at the start of a text and gives 0 where no number
 * starts it. The table fixes the accepted forms: blanks inside the number are skipped, E or D
 * marks the exponent, &H and &O bring in hex and octal digits, and reading ends at the first
 * character that cannot continue the number. Later tests cover the end of a view, overflow and
 * underflow, and a decimal-comma locale.
 */
#include "core/leading_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tower {
namespace {

struct Case {
    const char* text;
    double value;
};

TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
    // Values are compared exactly, so 0.1 and 0.0015 must come out as the nearest doubles. A
    // dangling exponent mark leaves the mantissa, and "&O19" stops at the 9.
    const Case cases[] = {
        {"42", 42},
        {"  1.5E3 nm", 1500},
        {"1.5e3", 1500},
        {"1.5D3", 1500},
        {"1.5d-3", 0.0015},
        {"-2.25", -2.25},
        {"+7", 7},
        {"1 2 3", 123},
        {"- 5", -5},
        {"\t3\n4", 34},
        {"1.2.3", 1.2},
        {".5", 0.5},
        {"5.", 5},
        {"&H1F", 31},
        {"&h1f", 31},
        {"&O17", 15},
        {"&O19", 1},
        {"&Hxyz", 0},
        {"&", 0},
        {"", 0},
        {"   ", 0},
        {"-", 0},
        {"+", 0},
        {".", 0},
        {"abc", 0},
        {"E5", 0},
        {"1E", 1},
        {"1E+", 1},
        {"2e 2", 200},
        {"12abc", 12},
        {"0.1", 0.1},
        {"256", 256},
        {"000", 0},
        {"2.5", 2.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(LeadingNumber, StopsAtTheEndOfItsInput) {
    const std::string text = "123456";
    // The view ends after "123", so the digits behind it in the same buffer must stay unread.
    EXPECT_EQ(LeadingNumber(std::string_view(text).substr(0, 3)), 123);
}

TEST(LeadingNumber, HugeExponentGivesSignedInfinityTinyGivesZero) {
    EXPECT_EQ(LeadingNumber("1E400"), HUGE_VAL);
    EXPECT_EQ(LeadingNumber("-1E400"), -HUGE_VAL);
    EXPECT_EQ(LeadingNumber("1E-400"), 0);
}

// The window runs in the user's locale; numbers read the same in any. A
// locale with a decimal comma is built for the test from the system's
// sources (skipped where the machine has none).
TEST(LeadingNumber, ReadsTheSameInALocaleWithADecimalComma) {
    char folder[] = "/tmp/tower-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string built = std::string(folder) + "/de_DE.UTF-8";
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + built + " >/dev/null 2>&1";
    // A nonzero exit is tolerated when the locale was still written; the test is skipped only when
    // both checks fail.
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(built)) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "localedef cannot build de_DE here";
    }
    // Copied at once, since setlocale may overwrite the text it returned on its next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ::setenv("LOCPATH", folder, 1);
    const bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const Case cases[] = {{"1.5e400", HUGE_VAL}, {"-1.5e400", -HUGE_VAL}, {"2.5E-400", 0},
                          {"1.5", 1.5},         {"&H10", 16},            {"2,5", 2}};
    for (const auto& c : cases) {
        if (set) {
            EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
        }
    }
    std::setlocale(LC_ALL, before.c_str());
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
    if (!set) GTEST_SKIP() << "the built locale cannot be set";
}

}  // namespace
}  // namespace tower
