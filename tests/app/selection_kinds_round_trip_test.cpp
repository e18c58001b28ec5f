#include <gtest/gtest.h>

#include "app/replay_host.h"
#include "support/run_fixture.h"

namespace tower {
namespace {

using SelectionKindsRoundTrip = test::RunFixture;

// Every row of the selection-kind table, every number of it: the kept
// gesture goes through the recorder, the session file and the replay, and
// the mouse handlers end up with the same selection (what the kind keeps of
// a gesture).
TEST_F(SelectionKindsRoundTrip, EveryKindRecordedWrittenReadAndReplayedGivesTheSameSelection) {
    recorder.runBegun({RunParameters{}, host, {257, 257}});
    recorder.imageBegun(3);
    std::vector<KeptSelection> kept;
    for (const SelectionKind& kind : kSelectionKinds) {
        const int first = kind.perImage > 1 ? 1 : 0;
        const int last = kind.perImage > 1 ? kind.perImage : 0;
        for (int number = first; number <= last; ++number) {
            const double i = static_cast<double>(kept.size());
            kept.push_back({{kind.ask, number}, {10.5 + 7 * i, 20.25 + 11 * i, 60 + 5 * i, 90 + 3 * i}});
            recorder.selectionKept(kept.back());
        }
    }
    recorder.imageEnded(3);
    recorder.runEnded({RunEnd::Completed, {}});

    const Session read = ReadSession(SessionFileNameFor(state.ResultsFileName));
    ASSERT_EQ(read, recorder.record());
    ASSERT_EQ(read.runs.size(), 1u);
    ASSERT_EQ(read.runs[0].images.size(), 1u);
    EXPECT_EQ(read.runs[0].images[0].selections.size(), kSelectionKinds.size());

    MainWindowState replayed;
    BlankCanvas map(257, 257);
    ReplayHost replay(read.runs[0], replayed, map, false);
    replay.imageBegun(3);
    for (const KeptSelection& k : kept) {
        SCOPED_TRACE(std::string(FindSelectionKind(k.step.kind)->sessionKey) + " " +
                     std::to_string(k.step.number));
        EXPECT_EQ(replay.ask({k.step.kind, k.step, "", "", Buttons::OkCancel}), Answer::Ok);
        replay.waitForMouseRelease();
        SelectionState& s = replayed.selection;
        ASSERT_TRUE(s.MouseReleased);
        s.MouseReleased = false;
        const Gesture played{s.StartX, s.StartY, s.EndX, static_cast<double>(s.EndY)};
        const StoredAs stored = FindSelectionKind(k.step.kind)->stored;
        EXPECT_EQ(StoredValue(stored, played), StoredValue(stored, k.gesture));
    }
}

}  // namespace
}  // namespace tower
