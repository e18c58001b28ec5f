#include "app/selection_offers.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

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

}  // namespace
}  // namespace tower
