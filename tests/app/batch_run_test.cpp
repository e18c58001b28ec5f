/*
 * Drives BatchRun against RunFixture's scripted host. The host logs each caption, question and
 * wait as text, consumes queued gestures and answers, and runs a callback during a chosen wait.
 * The tests check the exact order of questions for an analysed image, and how index ranges, skip
 * answers and the pre-tilted or pre-flattened switches change that order and the rows reaching the
 * results file. Further cases stop, fail or refuse a run, then check that the session record, the
 * results lock and the results file agree with the outcome. Loops over cases reset by hand the
 * fixture state they reuse, and a last test covers SessionFileNameFor.
 */
#include "app/batch_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/error.h"
#include "display/selection.h"
#include "io/results_file.h"
#include "io/results_lock.h"
#include "io/session_file.h"
#include "support/run_fixture.h"

namespace tower {
namespace {

using test::Click;
using test::Drag;
using test::ReadFile;
using test::RunFixture;

// Adds nothing to RunFixture; it only gives this file's TEST_F cases their own suite name while
// they share the fixture's host, state, recorder and directory.
class BatchRunTest : public RunFixture {};

// The confirmation question as the host logs it, question text then window title after the bar;
// every rectangle selection ends with it.
const std::string kConfirm =
    "ask: Continue with analysis click yes, redraw box click no | Question!!!";

// The three log entries of one rectangle selection: the prompt in a Select Area window, the wait
// for the drag, and the confirmation.
std::vector<std::string> Rectangle(const std::string& prompt) {
    return {"ask: " + prompt + " | Select Area", "wait", kConfirm};
}

TEST_F(BatchRunTest, OneAnalysedImageFollowsTheSequenceAndWritesItsRow) {
    scriptImage(0);
    BatchRun run(host.seams(), state);
    const RunOutcome outcome = run.run();
    ASSERT_EQ(outcome.end, RunEnd::Completed) << outcome.message;

    // The skip question is asked first, after reading and plotting, and the scripted answer lets
    // the image be analysed.
    std::vector<std::string> expected = {"caption: Reading file number 000",
                                         "caption: Plotting Input Data",
                                         "ask: Skip image? | Select fourth area"};
    // Each of the four reference-line prompts is followed by its own wait for the click.
    const char* ordinals[] = {"first", "second", "third", "fourth"};
    for (int k = 0; k < 4; ++k) {
        expected.push_back("ask: Select the " + std::string(ordinals[k]) +
                           " horizontal line | Select Line" + std::to_string(k + 1));
        expected.push_back("wait");
    }
    auto append = [&expected](const std::vector<std::string>& more) {
        expected.insert(expected.end(), more.begin(), more.end());
    };
    // The two low areas are separate selections, each with its own prompt, wait and confirmation.
    append(Rectangle("Select the area where the low area is"));
    append(Rectangle("Select the area where the low area is"));
    append({"caption: Image tilted", "caption: Fitting elliptical paraboloid",
            "caption: Plotting Flattened Data", "caption: Image Flatten",
            "caption: Re-graphing data"});
    append(Rectangle("Select the area where the tower is"));
    append(
        {"caption: Calculating volume of tower", "caption: Calculating average height of tower"});
    // The second tower box reuses the tower prompt in the log, but the questions below tell it
    // apart as TowerBoxAgain.
    append(Rectangle("Select the area where the tower is"));
    append({"caption: Calculating RMS Roughness"});
    append(Rectangle("Select the area for RMS analysis"));
    // The corner window is opened once, just before the average area is computed.
    append({"corner", "caption: Calculating average area", "caption: Done!!!"});
    EXPECT_EQ(host.log, expected);
    // The same sequence by kind, as the prompter sees it, and the kept gestures.
    const Ask C = Ask::ConfirmSelection;
    // Fifteen questions: only the confirmations appear here and not in the prompts below, because
    // no gesture is waited for after them.
    EXPECT_EQ(
        host.questions,
        (std::vector<Ask>{Ask::SkipImage, Ask::ReferenceLine, Ask::ReferenceLine,
                          Ask::ReferenceLine, Ask::ReferenceLine, Ask::LowArea, C, Ask::LowArea, C,
                          Ask::TowerBox, C, Ask::TowerBoxAgain, C, Ask::RoughnessArea, C}));
    // Nine kept gestures as x1, y1, x2, y2. The reference-line clicks have both corners at the
    // click point; their rows 5, 17, 47 and 59 reappear as the ReferenceLine selection in the
    // session test below. Numbered steps count 1 to 4 for the lines and 1 to 2 for the low areas,
    // and the other steps use 0.
    const std::vector<std::pair<SelectionStep, std::array<double, 4>>> kept = {
        {{Ask::ReferenceLine, 1}, {3, 5, 3, 5}},   {{Ask::ReferenceLine, 2}, {3, 17, 3, 17}},
        {{Ask::ReferenceLine, 3}, {3, 47, 3, 47}}, {{Ask::ReferenceLine, 4}, {3, 59, 3, 59}},
        {{Ask::LowArea, 1}, {5, 5, 20, 17}},       {{Ask::LowArea, 2}, {44, 47, 59, 59}},
        {{Ask::TowerBox, 0}, {20, 20, 44, 44}},    {{Ask::TowerBoxAgain, 0}, {29, 29, 35, 35}},
        {{Ask::RoughnessArea, 0}, {5, 45, 15, 55}}};
    ASSERT_EQ(host.kept.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(host.kept[i].step, kept[i].first) << i;
        EXPECT_EQ(host.kept[i].gesture, kept[i].second) << i;
    }
    EXPECT_EQ(host.images, std::vector<double>{0});
    // Each question that waits for the user comes after a prompt naming it.
    std::vector<Prompt> prompts = {{{0, 1, 1}, {Ask::SkipImage, 0}}};
    for (const auto& [step, gesture] : kept) prompts.push_back({{0, 1, 1}, step});
    EXPECT_EQ(host.prompts, prompts);

    const auto rows = resultRows();
    ASSERT_EQ(rows.size(), 1u);
    // Only the start of the row is compared: the image number, then the leading characters of the
    // next field.
    EXPECT_TRUE(rows[0].starts_with(" 0 , 90.")) << rows[0];
    EXPECT_EQ(host.labelOf(LabelId::LoopIndictor).text, "0");
    EXPECT_EQ(host.labelOf(LabelId::LastImageAnalyzed).text, "0");
    EXPECT_EQ(state.selection.CornerChoice, "Top Right");
    // All four overlays are hidden again once the run ends.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(host.overlaySet().overlay(i).visible);  // reset
    EXPECT_FALSE(run.running());
}

// The range 3 to 1 with step -1 visits three images, and every skip answer is Yes.
TEST_F(BatchRunTest, SkippingEveryImageWritesNoRowAndDescendingStepVisitsThreeTwoOne) {
    host.settings.IndexStart = "003";
    host.settings.IndexEnd = "001";
    host.settings.IndexStep = "-1";
    host.labelOf(LabelId::LastImageAnalyzed).text = "000";
    host.answers["Skip image?"] = {Answer::Yes, Answer::Yes, Answer::Yes};
    const RunOutcome outcome = BatchRun(recorded(), state).run();
    ASSERT_EQ(outcome.end, RunEnd::Completed) << outcome.message;
    EXPECT_EQ(captions(), (std::vector<std::string>{
                              "Reading file number 003", "Plotting Input Data",
                              "Reading file number 002", "Plotting Input Data",
                              "Reading file number 001", "Plotting Input Data", "Done!!!"}));
    EXPECT_TRUE(resultRows().empty());
    // No image was analysed, so the last-analysed label keeps the value set above, while the loop
    // label shows the last index visited.
    EXPECT_EQ(host.labelOf(LabelId::LastImageAnalyzed).text, "000");
    EXPECT_EQ(host.labelOf(LabelId::LoopIndictor).text, "1");
    // Each prompt places its image in the run.
    const SelectionStep skip{Ask::SkipImage, 0};
    EXPECT_EQ(host.prompts,
              (std::vector<Prompt>{{{3, 1, 3}, skip}, {{2, 2, 3}, skip}, {{1, 3, 3}, skip}}));

    // The session keeps one entry per visited image, skipped ones included, and the step as it was
    // typed.
    const SessionRun run = record().runs.at(0);
    ASSERT_EQ(run.images.size(), 3u);
    EXPECT_EQ(run.images[2].index, 1);
    EXPECT_TRUE(run.images[2].skip);
    EXPECT_EQ(run.settings.text.IndexStep, "-1");
    EXPECT_EQ(run.end, RecordedEnd::Completed);
}

// A start past the end gives an empty range: the run still completes, logging nothing but Done.
TEST_F(BatchRunTest, FirstIndexBeyondLastRunsNothing) {
    host.settings.IndexStart = "5";
    host.settings.IndexEnd = "2";
    EXPECT_EQ(BatchRun(host.seams(), state).run().end, RunEnd::Completed);
    EXPECT_EQ(host.log, (std::vector<std::string>{"caption: Done!!!"}));
}

TEST_F(BatchRunTest, PreTiltedStartUsesWholeGridMasksAndWritesEmptyThetaX) {
    host.tick(Switch::PreTiltedYesNo, true);
    scriptTowerAndRoughness(0);
    const RunOutcome outcome = BatchRun(host.seams(), state).run();
    ASSERT_EQ(outcome.end, RunEnd::Completed) << outcome.message;
    // With the pre-tilted switch ticked, neither reference lines nor low areas are asked, yet the
    // paraboloid is still fitted once.
    EXPECT_EQ(count("ask: Select the first horizontal line | Select Line1"), 0);
    EXPECT_EQ(count("ask: Select the area where the low area is | Select Area"), 0);
    EXPECT_EQ(count("caption: Fitting elliptical paraboloid"), 1);
    const auto rows = resultRows();
    ASSERT_EQ(rows.size(), 1u);
    // Nothing between the first two commas; ThetaY 0 in the next print zone.
    EXPECT_TRUE(rows[0].starts_with(" 0 ,,          0 , ")) << rows[0];
}

TEST_F(BatchRunTest, PreTiltedAndPreFlattenedAsksOnlyTowerAndRoughness) {
    host.tick(Switch::PreTiltedYesNo, true);
    host.tick(Switch::PreFlattenYesNo, true);
    scriptTowerAndRoughness(0);
    const RunOutcome outcome = BatchRun(host.seams(), state).run();
    ASSERT_EQ(outcome.end, RunEnd::Completed) << outcome.message;
    // Only the tower box, the second tower box and the roughness area wait for the mouse.
    EXPECT_EQ(host.waits, 3);
    EXPECT_EQ(count("caption: Fitting elliptical paraboloid"), 0);
    EXPECT_EQ(resultRows().size(), 1u);
}

TEST_F(BatchRunTest, SwitchTickedDuringAWaitTakesEffectAtItsNextStepAndIsRecorded) {
    scriptImage(0);
    // Runs during the first wait, the first reference line, while the run is in progress.
    host.duringWait[0] = [this] {
        host.tick(Switch::ShowWeight, true);
        host.tick(Switch::SaveFlattenData, true);
    };
    const RunOutcome outcome = BatchRun(recorded(), state).run();
    ASSERT_EQ(outcome.end, RunEnd::Completed) << outcome.message;
    // The weight mask is drawn right after the four lines.
    const auto it = std::find(host.log.begin(), host.log.end(), "caption: Plotting Weight Matrix");
    ASSERT_NE(it, host.log.end());
    // The weight plot comes right after the fourth line's wait, so the tick made during the first
    // wait took effect only at the next step that reads it.
    EXPECT_EQ(*(it - 1), "wait");
    EXPECT_EQ(*(it - 2), "ask: Select the fourth horizontal line | Select Line4");
    // Only the flatten data was ticked, so no tilted data file is written.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "imgFlatten000.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "imgTilted000.dat"));

    const SessionRun run = record().runs.at(0);
    ASSERT_EQ(run.images.size(), 1u);
    // The run-level switches keep the values from the start of the run; the image records a
    // StageSwitches in which only SaveFlattenData changed, so the ShowWeight tick does not appear
    // in it.
    EXPECT_EQ(run.settings.switches.SaveFlattenData, false);
    StageSwitches changed;
    changed.SaveFlattenData = true;
    EXPECT_EQ(run.images[0].settings, changed);
    EXPECT_EQ(run.images[0].selections.at(Ask::ReferenceLine), (std::vector<double>{5, 17, 47, 59}));
    EXPECT_EQ(run.images[0].corner, "Top Right");
}

TEST_F(BatchRunTest, StopDuringAWaitWritesNoRowForThatImage) {
    host.settings.IndexEnd = "001";
    scriptImage(0);
    scriptLines();
    // Throwing RunStopped from the wait callback is how the test presses Stop.
    host.duringWait[12] = [] { throw RunStopped{}; };  // image 1, third line
    BatchRun run(recorded(), state);
    const RunOutcome outcome = run.run();
    EXPECT_EQ(outcome.end, RunEnd::Stopped);
    // Image 0's row stays in the file, and image 1 adds none.
    EXPECT_EQ(resultRows().size(), 1u);
    EXPECT_FALSE(run.running());
    EXPECT_EQ(count("caption: Done!!!"), 0);
    const SessionRun recorded = record().runs.at(0);
    ASSERT_EQ(recorded.images.size(), 1u);  // only the finished image
    EXPECT_EQ(recorded.end, RecordedEnd::Stopped);
}

TEST_F(BatchRunTest, MissingFileEndsTheRunNamingTheImageAndKeepsEarlierRows) {
    host.settings.IndexEnd = "005";
    scriptImage(0);
    // Image 0 is analysed and images 1 to 3 are skipped, so the run reaches image 4, which cannot
    // be read.
    host.answers["Skip image?"] = {Answer::No, Answer::Yes, Answer::Yes, Answer::Yes};
    const RunOutcome outcome = BatchRun(recorded(), state).run();
    EXPECT_EQ(outcome.end, RunEnd::Failed);
    EXPECT_TRUE(outcome.message.starts_with("Image 4: ")) << outcome.message;
    EXPECT_NE(outcome.message.find("img004.dat"), std::string::npos) << outcome.message;
    // The failure keeps image 0's row; the record lists the four images before the failure and
    // ends as Failed.
    EXPECT_EQ(resultRows().size(), 1u);
    EXPECT_EQ(record().runs.at(0).images.size(), 4u);
    EXPECT_EQ(record().runs.at(0).end, RecordedEnd::Failed);
}

// The results file changed from outside while the run waits for the mouse:
// the run stops before the row, naming the file, and writes nothing to the
// file that now stands under its name nor makes a new one.
TEST_F(BatchRunTest, AResultsFileChangedDuringTheRunStopsItBeforeTheRow) {
    namespace fs = std::filesystem;
    // Header with the CRLF ending WriteResultsHeader gives the file, used as the expected content
    // after a replacement.
    const std::string header = std::string(kResultsHeader) + "\r\n";
    struct Case {
        const char* change;
        std::function<void(const fs::path&)> apply;
        const char* reason;
        std::optional<std::string> left;  // the file afterwards; none: missing
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& p) { fs::remove(p); }, "has disappeared", std::nullopt},
        {"replaced",
         [&](const fs::path& p) {
             // Writing beside the file and renaming over it puts a different file under the same
             // name, not a changed one.
             std::ofstream(p.string() + ".new", std::ios::binary) << header;
             fs::rename(p.string() + ".new", p);
         },
         "was replaced by another file", header},
        {"emptied", [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc); },
         "no longer starts with the results header", ""},
        {"header overwritten",
         [](const fs::path& p) {
             // Opened for reading and writing, so nothing is truncated; only the first bytes are
             // overwritten in place.
             std::fstream(p, std::ios::binary | std::ios::in | std::ios::out) << "Filenumber";
         },
         "no longer starts with the results header", std::nullopt},
    };
    // Each case rewrites the header and starts a new session record, so the run in each case
    // begins from a valid results file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        WriteResultsHeader(state.ResultsFileName);
        recorder.startNewRecord();
        host.settings.IndexEnd = "001";
        host.gestures.clear();
        host.waits = 0;
        host.corners = {"Bottom Left"};  // image 1's click places the area inside
        scriptImage(0);
        scriptImage(1);
        const fs::path results = state.ResultsFileName;
        std::string before;
        // before captures the file just after the change, so the overwritten case can check that
        // the run appended nothing.
        host.duringWait[12] = [&] {  // image 1
            c.apply(results);
            if (fs::exists(results)) before = ReadFile(results);
        };
        const RunOutcome outcome = BatchRun(recorded(), state).run();
        EXPECT_EQ(outcome.end, RunEnd::Failed);
        // The message names the image, then the results path and the reason.
        EXPECT_TRUE(outcome.message.starts_with("Image 1: " + results.string() + " " + c.reason))
            << outcome.message;
        // A fixed expected content is compared directly; otherwise a surviving file must match
        // what the change left, and a missing file is allowed only for the deletion.
        if (c.left) {
            EXPECT_EQ(ReadFile(results), *c.left);
        } else if (fs::exists(results)) {
            EXPECT_EQ(ReadFile(results), before);
        } else {
            EXPECT_STREQ(c.change, "deleted");
        }
        EXPECT_EQ(record().runs.back().images.size(), 1u);  // image 1 wrote no row
    }
}

TEST_F(BatchRunTest, RunsThatCannotStartAreRefusedBeforeAnything) {
    // Both refusals happen before any caption, so the log stays empty across the two runs.
    host.settings.IndexStep = "0.5";  // rounds to 0
    RunOutcome outcome = BatchRun(host.seams(), state).run();
    EXPECT_EQ(outcome.end, RunEnd::Refused);
    EXPECT_NE(outcome.message.find("step"), std::string::npos);

    host.settings.IndexStep = "1";
    // An empty results name is refused, and the message points to Save As.
    state.ResultsFileName.clear();
    outcome = BatchRun(host.seams(), state).run();
    EXPECT_EQ(outcome.end, RunEnd::Refused);
    EXPECT_NE(outcome.message.find("Save As"), std::string::npos);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(BatchRunTest, SecondStartDuringARunIsRefused) {
    scriptImage(0);
    BatchRun run(host.seams(), state);
    std::optional<RunOutcome> nested;
    // A second run() during the first wait sees running() true and is refused, while the outer run
    // goes on to write its one row.
    host.duringWait[0] = [&] {
        EXPECT_TRUE(run.running());
        nested = run.run();
    };
    EXPECT_EQ(run.run().end, RunEnd::Completed);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->end, RunEnd::Refused);
    EXPECT_EQ(resultRows().size(), 1u);
}

// A run holds its results file for its whole length: a second run on it is
// refused at once, naming it; and a results file that is an image of the
// run's range is refused before anything is read or written.
TEST_F(BatchRunTest, RunsThatWouldMixRowsOrOverwriteAnInputAreRefused) {
    // Writes the header so the lock and the runs below have a results file to act on.
    const std::string header = results();
    {
        // The lock held in this scope refuses the run with the exact message; leaving the scope
        // releases it for the run below.
        ResultsLock other(state.ResultsFileName);
        const RunOutcome outcome = BatchRun(host.seams(), state).run();
        EXPECT_EQ(outcome.end, RunEnd::Refused);
        EXPECT_EQ(outcome.message, state.ResultsFileName +
                                       " is in use by another run: wait for it to end or choose "
                                       "another file");
    }
    scriptImage(0);
    BatchRun run(host.seams(), state);
    // While the run is in progress, its own lock makes any other lock on the file throw Error.
    host.duringWait[0] = [&] {
        EXPECT_THAT([&] { ResultsLock second(state.ResultsFileName); },
                    ::testing::Throws<Error>());
    };
    EXPECT_EQ(run.run().end, RunEnd::Completed);
    // Taking the lock succeeds here, so the run released it when it ended.
    ResultsLock afterwards(state.ResultsFileName);  // released at the end

    const std::string image = ReadFile(dir_ / "img002.dat");
    // Pointing the results file at an image inside the run's range is refused before anything is
    // logged, and the image's bytes are unchanged.
    state.ResultsFileName = (dir_ / "img002.dat").string();
    host.settings.IndexEnd = "003";
    host.log.clear();
    const RunOutcome outcome = BatchRun(host.seams(), state).run();
    EXPECT_EQ(outcome.end, RunEnd::Refused);
    EXPECT_NE(outcome.message.find("is image 2 of the run"), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadFile(dir_ / "img002.dat"), image);
    EXPECT_TRUE(host.log.empty());
}

// The corner window closed without Apply before any corner was chosen is
// opened again: later images never take their area by an empty corner.
TEST_F(BatchRunTest, CornerWindowClosedWithoutApplyIsAskedAgain) {
    host.settings.IndexEnd = "001";
    scriptImage(0);
    scriptImage(1);
    // The corner window closes twice without Apply and is opened again each time, until the third
    // opening chooses Top Left.
    host.corners = {std::nullopt, std::nullopt, "Top Left"};
    EXPECT_EQ(BatchRun(host.seams(), state).run().end, RunEnd::Completed);
    EXPECT_EQ(count("corner"), 3);
    EXPECT_EQ(state.selection.CornerChoice, "Top Left");
    // The roughness area of the later image is asked once, with the click prompt built from Top
    // Left.
    EXPECT_EQ(count("ask: " + RoughnessClickPrompt("Top Left") + " | Select Area"), 1);
}

// Each unusable selection is refused once, asked again and replaced.
TEST_F(BatchRunTest, UnusableSelectionsAreRefusedAndAskedAgain) {
    struct Case {
        const char* name;
        std::function<void(RunFixture&)> script;
        const char* reason;  // a piece of the refusal text
    };
    using F = RunFixture;
    // Each case queues one unusable selection ahead of the usable ones, so the run must refuse it,
    // ask again and take the next gesture.
    const Case cases[] = {
        {"lines without three weighted rows",
         [](F& f) {
             // Four clicks at x = 1 on rows 10, 11, 30 and 31; scriptImage then queues the usable
             // lines.
             for (float y : {10.f, 11.f, 30.f, 31.f}) f.host.gestures.push_back(Click(1, y));
             f.scriptImage(0);
         },
         "reference lines"},
        {"collinear low areas",
         [](F& f) {
             f.scriptLines();
             f.host.gestures.push_back(Drag(5, 5, 5, 5));
             f.host.gestures.push_back(Drag(44, 47, 46, 60));  // one column: x = 45
             f.host.gestures.push_back(Drag(44, 47, 59, 59));
             f.scriptTowerAndRoughness(0);
         },
         "low areas"},
        {"tower outside the grid",
         [](F& f) {
             f.scriptLines();
             f.scriptLowAreas();
             f.host.gestures.push_back(Drag(20, 20, 64, 44));  // x 64 is past index 63
             f.scriptTowerAndRoughness(0);
         },
         "outside the image"},
        {"tower box dragged up and left",
         [](F& f) {
             f.scriptLines();
             f.scriptLowAreas();
             // Dragged from the lower right to the upper left.
             f.host.gestures.push_back(Drag(44, 44, 20, 20));
             f.scriptTowerAndRoughness(0);
         },
         "tower rectangle must be drawn right and down"},
        {"tower box of no area",
         [](F& f) {
             f.scriptLines();
             f.scriptLowAreas();
             f.host.gestures.push_back(Drag(20, 20, 44, 20.4f));  // 20.4 -> row 20
             f.scriptTowerAndRoughness(0);
         },
         "enclose an area"},
        {"second tower box too narrow",
         [](F& f) {
             f.scriptLines();
             f.scriptLowAreas();
             f.host.gestures.push_back(Drag(20, 20, 44, 44));
             f.host.gestures.push_back(Drag(29, 29, 30.5f, 35));  // 30.5 -> 30: one step
             f.host.gestures.push_back(Drag(29, 29, 35, 35));
             f.host.gestures.push_back(Drag(5, 45, 15, 55));
         },
         "at least 3 grid points"},
        {"second tower box dragged up and left",
         [](F& f) {
             f.scriptLines();
             f.scriptLowAreas();
             f.host.gestures.push_back(Drag(20, 20, 44, 44));
             // The second box is dragged from its lower right to its upper left.
             f.host.gestures.push_back(Drag(35, 35, 29, 29));
             f.host.gestures.push_back(Drag(29, 29, 35, 35));
             f.host.gestures.push_back(Drag(5, 45, 15, 55));
         },
         "drawn right and down"},
        {"roughness area of one point",
         [](F& f) {
             f.scriptLines();
             f.scriptLowAreas();
             f.host.gestures.push_back(Drag(20, 20, 44, 44));
             f.host.gestures.push_back(Drag(29, 29, 35, 35));
             // A click selects a single grid point, fewer than the two the roughness area needs.
             f.host.gestures.push_back(Click(5, 45));
             f.host.gestures.push_back(Drag(5, 45, 15, 55));
         },
         "at least 2 grid points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh window state that keeps only the input file, the input and
        // the results name, so choices from the previous case do not carry over.
        MainWindowState fresh;
        fresh.InputFile = state.InputFile;
        fresh.input = state.input;
        fresh.ResultsFileName = state.ResultsFileName;
        WriteResultsHeader(state.ResultsFileName);
        state = fresh;
        host.log.clear();
        host.gestures.clear();
        host.kept.clear();
        c.script(*this);
        const RunOutcome outcome = BatchRun(host.seams(), state).run();
        EXPECT_EQ(outcome.end, RunEnd::Completed) << outcome.message;
        int refusals = 0;
        for (const auto& entry : host.log) {
            if (entry.starts_with("refuse: ")) {
                ++refusals;
                // Every refusal must name the case's reason, and exactly one refusal may occur.
                EXPECT_NE(entry.find(c.reason), std::string::npos) << entry;
            }
        }
        EXPECT_EQ(refusals, 1);
        EXPECT_EQ(host.kept.size(), 9u);  // the refused selection is not among them
        // Every scripted gesture was consumed, the refused one included, and the image still wrote
        // its row.
        EXPECT_TRUE(host.gestures.empty());
        EXPECT_EQ(resultRows().size(), 1u);
    }
}

}  // namespace
}  // namespace tower

namespace tower {
namespace {

TEST(SessionFileName, ReplacesOnlyTheFileNamesExtension) {
    // Only the file name's extension is replaced: a dot in a directory name is left alone, and a
    // name starting with a dot counts as having no extension.
    EXPECT_EQ(SessionFileNameFor("/data/results.dat"), "/data/results.session.json");
    EXPECT_EQ(SessionFileNameFor("/data.v2/results"), "/data.v2/results.session.json");
    EXPECT_EQ(SessionFileNameFor("/data/.hidden"), "/data/.hidden.session.json");
}

}  // namespace
}  // namespace tower
