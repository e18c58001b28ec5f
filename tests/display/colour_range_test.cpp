#include "display/colour_range.h"

#include <gtest/gtest.h>

#include <vector>

namespace tower {
namespace {

// 400 heights 0, -1, ..., -398 and one clipped scan-line value -32767.
HeightMatrix NegativeWithClippedPoint() {
    HeightMatrix g(20);
    for (int k = 0; k < 400; ++k) g.values()[k] = k == 399 ? -32767 : -k;
    return g;
}

TEST(ChooseDrawnRange, AutoDrawsFromZeroOnlyWhenHalfTheHeightsAreAboveZero) {
    std::vector<double> scratch;
    HeightMatrix half(2);
    half.values()[0] = 5;
    half.values()[1] = 1;  // two of four above zero
    EXPECT_EQ(ChooseDrawnRange(ColourRange::Auto, half, 5, 0, scratch), (DrawnRange{5, 0, true}));

    half.values()[1] = 0;  // one of four: the data range
    const DrawnRange data = ChooseDrawnRange(ColourRange::Auto, half, 5, 0, scratch);
    EXPECT_FALSE(data.fromZero);
    EXPECT_EQ(data.min, 0);
    EXPECT_NEAR(data.max, 5 - 0.015 * 5, 1e-12);  // 99.5 % between the two largest

    // Chosen outright, either rule holds whatever the heights.
    const HeightMatrix negative = NegativeWithClippedPoint();
    EXPECT_EQ(ChooseDrawnRange(ColourRange::FromZero, negative, 0, -32767, scratch),
              (DrawnRange{0, -32767, true}));
    EXPECT_FALSE(ChooseDrawnRange(ColourRange::DataRange, half, 5, 0, scratch).fromZero);
}

TEST(ChooseDrawnRange, DataRangeSpansTheInnerPercentilesSoASpikeSqueezesNothing) {
    std::vector<double> scratch;
    const HeightMatrix g = NegativeWithClippedPoint();
    for (ColourRange choice : {ColourRange::Auto, ColourRange::DataRange}) {
        const DrawnRange r = ChooseDrawnRange(choice, g, 0, -32767, scratch);
        EXPECT_FALSE(r.fromZero);
        // Position 0.005 * 399 among the sorted heights: between -398 and
        // -397; at the top between -2 and -1.
        EXPECT_NEAR(r.min, -398 + 0.995, 1e-9);
        EXPECT_NEAR(r.max, -2 + 0.005, 1e-9);
    }
}

}  // namespace
}  // namespace tower
