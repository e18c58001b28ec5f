#include "testdata/sample_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/temp_folder.h"

namespace tower {
namespace {

using test::TempFolder;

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

// The part of the model's height that the tower adds at (x, y).
double TowerPart(const SampleTruth& truth, double x, double y) {
    SampleTruth bare = truth;
    bare.towerHeight = 0;
    return SampleModelHeight(truth, x, y) - SampleModelHeight(bare, x, y);
}

// The showcase puts the tower's flat top under both fixed vertical profile
// cuts in every image, keeps the rows near the edges (where the reference
// lines go) clear of it, and bends, tilts and waves the substrate well
// beyond the noise; the classic series keeps the tower between the cuts.
TEST(SampleSeries, ShowcaseTowerLiesUnderTheFixedCutsOnABentSubstrate) {
    SampleSeriesOptions showcase;
    showcase.profile = SampleProfile::Showcase;
    const SampleSeriesOptions classic;
    struct Case {
        const SampleSeriesOptions& options;
        int index;
        double column;
        bool underTheCut;
    };
    const Case cases[] = {
        {showcase, 0, 64, true},   {showcase, 0, 192, true}, {showcase, 2, 64, true},
        {showcase, 2, 192, true},  {classic, 0, 64, false},  {classic, 2, 192, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "image " << c.index << ", column " << c.column);
        const SampleTruth truth = SampleImageTruth(c.options, c.index);
        EXPECT_EQ(TowerPart(truth, c.column, truth.towerCentreY),
                  c.underTheCut ? truth.towerHeight : 0);
        for (const double row : {0.0, 70.0, 186.0, 255.0})
            EXPECT_EQ(TowerPart(truth, c.column, row), 0) << "row " << row;
    }

    const SampleTruth truth = SampleImageTruth(showcase, 0);
    // Along a band row the bare substrate sags from a straight line by far
    // more than the noise, and the image is tilted by over 100 Å each way.
    SampleTruth bare = truth;
    bare.towerHeight = 0;
    const double row = 45;
    const double chord =
        (SampleModelHeight(bare, 0, row) + SampleModelHeight(bare, 255, row)) / 2;
    EXPECT_GT(chord - SampleModelHeight(bare, 128, row), 20 * truth.noise);
    EXPECT_GT(std::fabs(truth.slopeX) * 255, 100);
    EXPECT_GT(std::fabs(truth.slopeY) * 255, 100);
    EXPECT_GT(truth.noise, SampleImageTruth(classic, 0).noise);
    // A waviness that levelling leaves, so the profiles after flattening
    // still show the substrate against its plane; none in the classic series.
    EXPECT_GT(truth.waveHeight, 5 * truth.noise);
    EXPECT_EQ(SampleImageTruth(classic, 0).waveHeight, 0);
    // Nothing is clipped to the raw counts' range.
    for (const int index : {0, 2}) {
        const auto raw = SampleRawValues(showcase, index);
        const auto [low, high] = std::minmax_element(raw.begin(), raw.end());
        EXPECT_GT(*low, 0);
        EXPECT_LT(*high, 65535);
    }
}

}  // namespace
}  // namespace tower
