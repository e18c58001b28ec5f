#include "core/leading_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tower {
namespace {

struct Case {
    const char* text;
    double value;
};

TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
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
    EXPECT_EQ(LeadingNumber(std::string_view(text).substr(0, 3)), 123);
}

TEST(LeadingNumber, HugeExponentGivesSignedInfinityTinyGivesZero) {
    EXPECT_EQ(LeadingNumber("1E400"), HUGE_VAL);
    EXPECT_EQ(LeadingNumber("-1E400"), -HUGE_VAL);
    EXPECT_EQ(LeadingNumber("1E-400"), 0);
}

}  // namespace
}  // namespace tower
