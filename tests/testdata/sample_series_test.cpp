#include "testdata/sample_series.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/temp_folder.h"

namespace tower {
namespace {

using testing::TempFolder;

TEST(SampleSeries, ReadsBackAsItsModelInBothLayouts) {
    for (const HeaderLayout layout : {HeaderLayout::PicoScan419, HeaderLayout::PicoScan50}) {
        SampleSeriesOptions options;
        options.layout = layout;
        options.count = 2;
        options.n = layout == HeaderLayout::PicoScan419 ? 256 : 40;
        TempFolder dir;
        const auto paths = WriteSampleSeries(dir.file(""), "img", ".dat", options);
        ASSERT_EQ(paths.size(), 2u);
        EXPECT_EQ(paths[1], dir.file("img001.dat"));

        ReaderCarry carry;
        HeightMatrix heights;
        for (int index = 0; index < 2; ++index) {
            const SampleTruth truth = SampleImageTruth(options, index);
            const ImageInfo info = ReadImage(paths[index], options.n, layout, carry, heights);
            EXPECT_EQ(info.scanSize, options.scanSize);
            const auto raw = SampleRawValues(options, index);
            double worst = 0;
            for (int k = 0; k < options.n * options.n; ++k) {
                const int x = k % options.n;
                const int y = k / options.n;
                ASSERT_EQ(heights(x, y), raw[k] * truth.heightPerCount) << k;
                worst = std::max(worst, std::fabs(heights(x, y) - SampleModelHeight(truth, x, y)));
            }
            EXPECT_LE(worst, truth.noise + truth.heightPerCount / 2);
        }
    }
}

TEST(SampleSeries, TowerSitsInTheMiddleAndGrows) {
    SampleSeriesOptions options;
    const SampleTruth first = SampleImageTruth(options, 0);
    const SampleTruth second = SampleImageTruth(options, 1);
    EXPECT_EQ(first.towerCentreX, 128);
    EXPECT_GE(first.towerWidth, 40);
    EXPECT_LE(second.towerWidth, 60);
    EXPECT_GT(second.towerHeight, first.towerHeight);
    EXPECT_GT(second.towerLength, first.towerLength);
    // Half height falls at half the footprint from the centre, on the bare plane.
    const double cx = first.towerCentreX;
    const double cy = first.towerCentreY;
    SampleTruth flat = first;
    flat.slopeX = flat.slopeY = flat.bowlRise = 0;
    EXPECT_NEAR(SampleModelHeight(flat, cx + first.towerWidth / 2, cy) - flat.baseHeight,
                first.towerHeight / 2, 1e-9);
    EXPECT_NEAR(SampleModelHeight(flat, cx, cy + first.towerLength / 2) - flat.baseHeight,
                first.towerHeight / 2, 1e-9);
}

}  // namespace
}  // namespace tower
