/*
 * Checks that FindExtremes rounds the largest and smallest height half to even and matches the
 * reference implementation, including on many random ties. Also checks that LiftToNonNegative adds
 * the negated rounded minimum to every value exactly once. GridOf packs a list of values into the
 * smallest square HeightMatrix that holds them.
 */
#include "levelling/extremes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/error.h"
#include "levelling/reference_levelling.h"

namespace tower {
namespace {

// Cells past the given values keep the last value, so the padding never changes the extremes.
HeightMatrix GridOf(std::vector<double> values) {
    int n = 1;
    while (n * n < static_cast<int>(values.size())) ++n;
    HeightMatrix g(n, values.back());
    for (std::size_t i = 0; i < values.size(); ++i) g.values()[i] = values[i];
    return g;
}

TEST(FindExtremes, RoundsHalfToEvenAndKeepsItsStartingValues) {
    struct Case {
        const char* name;
        std::vector<double> values;
        Extremes expected;
    };
    // Extremes lists the maximum, then the minimum: 1.5 rounds to 2 and 0.5 to 0. The maximum
    // starts at -1000000 and the minimum at 10000000, and these stay when no value passes them.
    const Case cases[] = {
        {"halves", {0.5, 1.5}, {2, 0}},
        {"one value 2.5", {2.5}, {2, 2}},
        {"later smaller value rounding up", {2.4, 2.3, 2.6, -0.5, -0.6}, {3, -1}},
        {"all below the starting maximum", {-2e6, -3e6}, {-1000000, -3000000}},
        {"all above the starting minimum", {2e7, 3e7}, {30000000, 10000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeightMatrix g = GridOf(c.values);
        EXPECT_EQ(FindExtremes(g), c.expected);
        EXPECT_EQ(FindExtremes(g), reference::FindExtremes(g));
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-50, 50);
    HeightMatrix g(40);
    // Values on whole and half steps, about half of them shifted by 0.1, give many half-to-even
    // ties.
    for (double& v : g.values()) v = std::round(d(rng) * 2) / 2 + (d(rng) > 0 ? 0 : 0.1);
    EXPECT_EQ(FindExtremes(g), reference::FindExtremes(g));
    // 3e9 is more than a 32-bit int holds, and finding it throws Error.
    EXPECT_THROW(FindExtremes(GridOf({1, 3e9})), Error);
}

TEST(LiftToNonNegative, AddsTheRoundedMinimumOnce) {
    struct Case {
        double smallest;
        double lift;
        Extremes after;
    };
    // For -3.7 the lift is 4, giving maximum 14 and a lowest value of 0.3, which rounds to 0. -0.4
    // rounds to 0, so nothing is lifted.
    const Case cases[] = {
        {-3.7, 4, {14, 0}},  // rounded minimum -4
        {-2.5, 2, {12, 0}},  // -2.5 rounds to -2, leaving -0.5
        {-0.4, 0, {10, 0}},
        {0, 0, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smallest);
        HeightMatrix g = GridOf({c.smallest, 1, 10});
        const HeightMatrix before = g;
        EXPECT_EQ(LiftToNonNegative(g, FindExtremes(g)), c.after);
        for (std::size_t i = 0; i < g.values().size(); ++i) {
            // Every cell, padding included, moves by the same lift, so the lift is not applied
            // twice.
            EXPECT_EQ(g.values()[i], before.values()[i] + c.lift);
        }
    }
}

}  // namespace
}  // namespace tower
