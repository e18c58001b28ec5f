/*
 * Tests roundHalfEven, the toInt16 and toInt32 conversions that round half to even and throw Error
 * when the result leaves the integer's range, and the layout of HeightMatrix. A conversion may
 * also be given the text the value was read from, which its message then quotes instead of the
 * double.
 */
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/error.h"
#include "core/grid.h"
#include "core/leading_number.h"

namespace tower {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    // 0.49999999999999994 is the largest double below 0.5, where adding 0.5 would already round up
    // to 1. 4503599627370497 is 2^52 + 1, which has no fraction left to round.
    const struct {
        double in, out;
    } cases[] = {
        {0.5, 0},   {1.5, 2},     {2.5, 2},   {3.5, 4},   {-0.5, 0},   {-1.5, -2}, {-2.5, -2},
        {10.5, 10}, {11.5, 12},   {2.4, 2},   {2.6, 3},   {-3.7, -4},  {3.7, 4},   {0.49999999999999994, 0},
        {4503599627370497.0, 4503599627370497.0},
    };
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(IntegerStores, RoundAndRefuseOutOfRange) {
    EXPECT_EQ(toInt16(32767.4, "step"), 32767);
    EXPECT_EQ(toInt16(-32768.5, "step"), -32768);  // half to even stays in range
    EXPECT_EQ(toInt16(1.5, "step"), 2);
    EXPECT_EQ(toInt16(0.5, "step"), 0);
    EXPECT_THROW(toInt16(32767.5, "step"), Error);  // rounds to 32768
    EXPECT_THROW(toInt16(-32769, "step"), Error);
    EXPECT_EQ(toInt32(2147483647.0, "N"), 2147483647);
    // Written as a difference, since 2147483648 on its own is not an int literal.
    EXPECT_EQ(toInt32(-2147483648.0, "N"), -2147483647 - 1);
    EXPECT_THROW(toInt32(2147483647.5, "N"), Error);
    EXPECT_THROW(toInt32(std::numeric_limits<double>::quiet_NaN(), "N"), Error);
    try {
        toInt16(40000, "IndexStep");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "IndexStep: 40000 does not fit a 16-bit integer");
    }
}

// A value read from text is quoted as it was written, never as the double
// it became ("Infinity", "1E+308").
TEST(IntegerStores, RefusalsQuoteTheTextAsWritten) {
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"1e999", "N: 1e999 does not fit a 32-bit integer"},
        {" -1e308 ", "N: -1e308 does not fit a 32-bit integer"},
        {"3e9 px", "N: \"3e9 px\" does not fit a 32-bit integer"},
    };
    // A number written bare is quoted without its outer blanks; text with anything after the
    // number is put in quotes.
    for (const auto& c : cases) {
        try {
            toInt32(LeadingNumber(c.text), "N", c.text);
            ADD_FAILURE() << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.says);
        }
    }
    EXPECT_EQ(toInt16(12.5, "IndexStep", "12.5"), 12);
}

TEST(Grid, StoresXOuterYInnerContiguously) {
    HeightMatrix m(3);
    m(1, 0) = 10;
    m(1, 1) = 11;
    m(2, 2) = 22;
    // Element (x, y) sits at x * n + y, so (2, 2) of a side-3 grid is element 8.
    EXPECT_EQ(&m(1, 1), &m(1, 0) + 1);
    EXPECT_EQ(m.column(1)[1], 11);
    EXPECT_EQ(m.values()[8], 22);
    EXPECT_TRUE(m.contains(2, 2));
    EXPECT_FALSE(m.contains(3, 0));
    EXPECT_FALSE(m.contains(0, -1));
    const double* before = m.values().data();
    m.reset(3, 1.0);
    EXPECT_EQ(m.values().data(), before);  // refilled in place
    EXPECT_EQ(m(1, 1), 1.0);
}

}  // namespace
}  // namespace tower
