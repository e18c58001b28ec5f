#include "app/selection_offers.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

using Gesture = SelectionOffers::Gesture;

TEST(SelectionOffers, OffersWhatThePreviousImageKept) {
    SelectionOffers offers;
    const SelectionStep line2{Ask::ReferenceLine, 2}, low1{Ask::LowArea, 1};
    offers.startRun();
    offers.startImage();
    EXPECT_EQ(offers.offerFor(line2), std::nullopt);  // the first image has no previous one
    offers.kept({line2, {1, 20, 1, 20}});
    offers.kept({low1, {1, 2, 3, 4}});
    offers.kept({low1, {5, 6, 7, 8}});  // redrawn: the latest counts
    EXPECT_EQ(offers.offerFor(line2), std::nullopt);  // not from the same image

    offers.startImage();
    EXPECT_EQ(offers.offerFor(line2), (Gesture{1, 20, 1, 20}));
    EXPECT_EQ(offers.offerFor(low1), (Gesture{5, 6, 7, 8}));
    EXPECT_EQ(offers.offerFor({Ask::LowArea, 2}), std::nullopt);
    EXPECT_EQ(offers.offerFor({Ask::TowerBox, 0}), std::nullopt);

    // A skipped image keeps nothing: the one before is still offered.
    offers.startImage();
    EXPECT_EQ(offers.offerFor(low1), (Gesture{5, 6, 7, 8}));
    // A new run starts afresh.
    offers.startRun();
    offers.startImage();
    EXPECT_EQ(offers.offerFor(low1), std::nullopt);
}

TEST(SelectionOffers, CountsForTheStatusBar) {
    EXPECT_EQ(SelectionCountText({Ask::ReferenceLine, 2}), "reference line 2 of 4");
    EXPECT_EQ(SelectionCountText({Ask::LowArea, 1}), "low area 1 of 2");
    EXPECT_EQ(SelectionCountText({Ask::TowerBox, 0}), "tower box");
    EXPECT_EQ(SelectionCountText({Ask::ConfirmSelection, 0}), "");
    EXPECT_TRUE(PromptsForSelection(Ask::RoughnessClick));
    EXPECT_FALSE(PromptsForSelection(Ask::ConfirmSelection));
    EXPECT_FALSE(PromptsForSelection(Ask::SkipImage));
}

}  // namespace
}  // namespace tower
