/*
 * Tests StatusLine and SelectionBefore, which word the selections asked of the user on each image
 * and step back through them. A SelectionStep pairs an Ask with a number within that kind.
 * kSelectionKinds lists each kind with its count per image and the name a take-back uses in the
 * hint.
 */
#include "core/selection_kinds.h"

#include <gtest/gtest.h>

namespace tower {
namespace {

TEST(SelectionKinds, StatusLineNamesTheImageItsPlaceTheTaskAndTheCount) {
    // Image 4, the third of five in the run.
    const ImageInRun third{4, 3, 5};
    struct Case {
        SelectionStep step;
        bool offered;
        const char* line;
    };
    const Case cases[] = {
        {{Ask::SkipImage, 0}, false, "Image 4 (3 of 5) — skip it?"},
        {{Ask::ReferenceLine, 1},
         false,
         "Image 4 (3 of 5) — place the four reference lines: reference line 1 of 4"},
        {{Ask::ReferenceLine, 3},
         true,
         "Image 4 (3 of 5) — place the four reference lines: reference line 3 of 4 (Enter takes "
         "the previous image's, a drag draws a new one); Backspace takes back the line before"},
        {{Ask::LowArea, 1},
         false,
         "Image 4 (3 of 5) — draw the first low area: low area 1 of 2; Backspace takes back "
         "reference line 4 of 4"},
        {{Ask::LowArea, 2},
         false,
         "Image 4 (3 of 5) — draw the second low area: low area 2 of 2; Backspace takes back the "
         "first low area"},
        {{Ask::TowerBox, 0}, false, "Image 4 (3 of 5) — draw the tower box"},
        {{Ask::TowerBoxAgain, 0},
         false,
         "Image 4 (3 of 5) — draw the tower box again, for the heights; Backspace takes "
         "back the tower box"},
        {{Ask::RoughnessArea, 0},
         false,
         "Image 4 (3 of 5) — select the roughness area; Backspace takes back the tower box for "
         "the heights"},
        {{Ask::RoughnessClick, 0},
         true,
         "Image 4 (3 of 5) — click where the roughness area's corner goes (Enter takes the "
         "previous image's, a drag draws a new one); Backspace takes back the tower box for the "
         "heights"},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusLine({third, c.step}, c.offered), c.line);
}

TEST(SelectionKinds, TakeBackReachesTheSelectionDrawnJustBefore) {
    using Step = std::optional<SelectionStep>;
    // Take-back stops at the first reference line, at the tower box and at the confirmation. A low
    // area reaches back into the reference lines, and both roughness steps reach the second tower
    // box.
    EXPECT_EQ(SelectionBefore({Ask::ReferenceLine, 1}), std::nullopt);
    EXPECT_EQ(SelectionBefore({Ask::ReferenceLine, 4}), (Step{{Ask::ReferenceLine, 3}}));
    EXPECT_EQ(SelectionBefore({Ask::LowArea, 1}), (Step{{Ask::ReferenceLine, 4}}));
    EXPECT_EQ(SelectionBefore({Ask::LowArea, 2}), (Step{{Ask::LowArea, 1}}));
    EXPECT_EQ(SelectionBefore({Ask::TowerBox, 0}), std::nullopt);
    EXPECT_EQ(SelectionBefore({Ask::TowerBoxAgain, 0}), (Step{{Ask::TowerBox, 0}}));
    EXPECT_EQ(SelectionBefore({Ask::RoughnessArea, 0}), (Step{{Ask::TowerBoxAgain, 0}}));
    EXPECT_EQ(SelectionBefore({Ask::RoughnessClick, 0}), (Step{{Ask::TowerBoxAgain, 0}}));
    EXPECT_EQ(SelectionBefore({Ask::ConfirmSelection, 0}), std::nullopt);
    // Whatever can be taken back has a name in the hint.
    for (const SelectionKind& kind : kSelectionKinds) {
        // Numbers from 0 to perImage inclusive cover both the 0 of single steps and each numbered
        // step.
        for (int number = 0; number <= kind.perImage; ++number) {
            if (const auto back = SelectionBefore({kind.ask, number})) {
                // The lookup result is dereferenced without a check, so each kind a take-back
                // reaches must be listed.
                EXPECT_FALSE(FindSelectionKind(back->kind)->takenBackAs.empty());
            }
        }
    }
}

}  // namespace
}  // namespace tower
