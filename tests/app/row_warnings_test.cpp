/*
 * Tests CheckRow, which judges a raw measurement set together with the results row made from it,
 * inside a 230 by 230 tower box. Plausible gives a set with no warning, each case changes one
 * field of it, and ColumnsWarned runs the check and compares the warned column names with the
 * expected ones. A second test pins the text one warning prints.
 */
#include "app/row_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tower {
namespace {

// A tower 20 high standing in a 230 x 230 box on a level plane: no warning.
RawMeasurements Plausible() {
    RawMeasurements raw;
    raw.index = 4;
    raw.thetaX = 90.5;
    raw.thetaY = 89.5;
    raw.volume = 5E5;
    raw.averageHeight = 20;
    raw.heightFromBottom = 25;
    raw.width = 100;
    raw.length = 120;
    return raw;
}

// Each warning must carry the raw index and a non-empty reason. Only the column names are
// returned, in the order CheckRow gives them, so an expected list must keep that order: a negative
// height gives Average_Height before Area_From_Volume.
std::vector<std::string> ColumnsWarned(const RawMeasurements& raw) {
    ResultsReference reference;
    std::vector<std::string> columns;
    for (const RowWarning& w : CheckRow(raw, MakeResultsRow(raw, reference), {230, 230})) {
        EXPECT_EQ(w.index, raw.index);
        EXPECT_FALSE(w.reason.empty());
        columns.push_back(w.column);
    }
    return columns;
}

TEST(CheckRow, FlagsValuesThatMeanNothingAndOnlyThose) {
    using Columns = std::vector<std::string>;
    struct Case {
        const char* name;
        void (*change)(RawMeasurements&);
        Columns expected;
    };
    // The angle cases find the limit. thetaX at 100 is exactly 10 degrees from 90 and is not
    // flagged. thetaY at 79.9 is a little more than 10 degrees off and is flagged.
    const Case cases[] = {
        {"plausible", [](RawMeasurements&) {}, {}},
        {"below the base plane: negative area from volume",
         [](RawMeasurements& r) { r.averageHeight = -13; },
         {"Average_Height", "Area_From_Volume"}},
        {"at the base plane", [](RawMeasurements& r) { r.averageHeight = 0; }, {"Average_Height"}},
        {"round-off volume", [](RawMeasurements& r) { r.volume = 1E-9; }, {"Volume"}},
        {"left edge not found", [](RawMeasurements& r) { r.width.reset(); }, {"Average_Width"}},
        {"length beyond the box", [](RawMeasurements& r) { r.length = 231; }, {"Average_Length"}},
        {"steep plane", [](RawMeasurements& r) { r.thetaY = 79.9; }, {"ThetaY"}},
        {"exactly 10 degrees off", [](RawMeasurements& r) { r.thetaX = 100; }, {}},
        // Before any tilt stage the angles are not measured at all.
        {"pre-tilted run", [](RawMeasurements& r) { r.thetaX.reset(), r.thetaY = 0; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh Plausible set, so one case's change never reaches the
        // next.
        RawMeasurements raw = Plausible();
        c.change(raw);
        EXPECT_EQ(ColumnsWarned(raw), c.expected);
    }
}

TEST(CheckRow, AWarningReadsAsImageColumnAndReason) {
    RawMeasurements raw = Plausible();
    raw.width = 815;
    ResultsReference reference;
    const auto warnings = CheckRow(raw, MakeResultsRow(raw, reference), {230, 230});
    ASSERT_EQ(warnings.size(), 1u);
    // The expected text fixes the whole format: image index, column, reason, then the value in
    // parentheses as CheckRow reports it. The raw width 815 is not what appears there.
    EXPECT_EQ(warnings[0].text(), "Image 4: Average_Width: wider than the tower box (0.023)");
}

}  // namespace
}  // namespace tower
