#include "app/continued_record.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

// A record of two runs: image 0 with its roughness area, corner and the
// values its row set, then a run that took them over and ended on a skipped
// image. Through the session's text and back, it leaves the window's state
// after image 0 and offers the last image that kept selections.
TEST(ContinuedRecord, LeavesTheStateAfterItsLastImageAndOffersItsLastSelections) {
    const ResultsReference reference{0.1 + 0.2, 1.0 / 3.0};  // no short decimal text
    SessionImage zero;
    zero.index = 0;
    StoreSelection(zero, {Ask::ReferenceLine, 1}, {0, 20, 0, 20});
    StoreSelection(zero, {Ask::RoughnessArea, 0}, {60, 200, 30, 180});  // dragged up and left
    zero.corner = "Bottom Right";
    zero.reference = reference;
    SessionImage one;
    one.index = 1;
    StoreSelection(one, {Ask::ReferenceLine, 1}, {0, 24, 0, 24});
    StoreSelection(one, {Ask::LowArea, 2}, {1, 2, 3, 4});
    StoreSelection(one, {Ask::RoughnessClick, 0}, {60, 200, 60, 200});
    SessionImage skipped;
    skipped.index = 2;
    skipped.skip = true;

    Session record;
    record.runs.resize(2);
    record.runs[0].images = {zero};
    record.runs[1].inherited = {30, 20, "Bottom Right", {}};
    record.runs[1].images = {one, skipped};
    const Session read = ParseSession(SessionText(record), "record");
    ASSERT_EQ(read, record);

    EXPECT_EQ(StateLeftBy(read), (InheritedState{30, 20, "Bottom Right", reference}));
    // Before any run took over image 0's values, they come from its entry;
    // a record without image 0 leaves none.
    record.runs[1].images.clear();
    EXPECT_EQ(StateLeftBy(record).reference, reference);
    EXPECT_EQ(StateLeftBy(Session{}), InheritedState{});

    const std::vector<KeptSelection> offered = LastKeptSelections(read);
    // The four lines and two low areas an entry holds, then the click.
    ASSERT_EQ(offered.size(), 7u);
    EXPECT_EQ(offered[0].step, (SelectionStep{Ask::ReferenceLine, 1}));
    EXPECT_EQ(offered[0].gesture, (Gesture{0, 24, 0, 24}));
    EXPECT_EQ(offered[3].step, (SelectionStep{Ask::ReferenceLine, 4}));
    EXPECT_EQ(offered[5].step, (SelectionStep{Ask::LowArea, 2}));
    EXPECT_EQ(offered[5].gesture, (Gesture{1, 2, 3, 4}));
    EXPECT_EQ(offered[6].step, (SelectionStep{Ask::RoughnessClick, 0}));
    EXPECT_EQ(offered[6].gesture, (Gesture{60, 200, 60, 200}));
}

}  // namespace
}  // namespace tower
