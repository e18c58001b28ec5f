// Whole runs replayed from session files on generated series, compared with
// reviewed results and with what the generator knows to be true.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/continued_record.h"
#include "app/replay_host.h"
#include "app/session_recorder.h"
#include "core/error.h"
#include "core/leading_number.h"
#include "io/results_file.h"
#include "io/results_lock.h"
#include "io/session_file.h"
#include "support/run_fixture.h"
#include "support/temp_folder.h"
#include "testdata/sample_series.h"
#include "testdata/sample_session.h"

namespace tower {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;

// The fourteen fields of each results row, blanks trimmed ("" for an empty one).
std::vector<std::vector<std::string>> Rows(const std::string& results) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(results);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream items(line);
        std::string item;
        while (std::getline(items, item, ',')) {
            const auto first = item.find_first_not_of(" \r");
            const auto last = item.find_last_not_of(" \r");
            fields.push_back(first == std::string::npos ? ""
                                                        : item.substr(first, last - first + 1));
        }
        rows.push_back(fields);
    }
    return rows;
}

// A case folder's session replayed on the default sample series (3 images,
// N = 256) in a fresh folder.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(work_ / "series"); }

    ReplayResult replay(const std::string& caseName) {
        WriteSampleSeries((work_ / "series").string(), "img", ".dat", SampleSeriesOptions{});
        const fs::path session = work_ / "session.json";
        fs::copy_file(fs::path(TOWER_SOURCE_DIR) / "tests/replay" / caseName / "session.json",
                      session);
        return replaySession(ReadSession(session.string()));
    }
    ReplayResult replaySession(const Session& session) {
        ReplayDrawing drawing;
        drawing.draw = true;
        return ReplaySession(session, (work_ / "session.json").string(), std::nullopt, drawing);
    }

    test::TempFolder folder_;
    fs::path work_ = folder_.path();
};

TEST_F(ReplayTest, SampleSessionMatchesReviewedResultsAndTheGeneratorsTruth) {
    const ReplayResult result = replay("sample");
    ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    const std::string text = ReadFile(result.resultsFile);
    EXPECT_EQ(text, ReadFile(fs::path(TOWER_SOURCE_DIR) / "tests/replay/sample/expected.dat"));

    const SampleSeriesOptions options;
    const double pixel = options.scanSize / options.n;  // Å
    const auto rows = Rows(text);
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SampleTruth truth = SampleImageTruth(options, i);
        const auto& row = rows[i];
        ASSERT_EQ(row.size(), 14u);
        auto value = [&row](int column) { return LeadingNumber(row[column - 1]); };
        // The plane rises along x and falls along y: the normal leans the
        // other way, so ThetaX is above 90 and ThetaY below.
        const double thetaX = std::acos(-truth.slopeX / pixel) * 180 / std::acos(-1.0);
        const double thetaY = std::acos(-truth.slopeY / pixel) * 180 / std::acos(-1.0);
        EXPECT_NEAR(value(2), thetaX, 0.01);  // the bowl leans the band fit slightly
        EXPECT_NEAR(value(3), thetaY, 0.01);
        // Heights in units of 10000 Å; the top plane sits on the flat top.
        EXPECT_NEAR(value(6) * 1e4, truth.towerHeight, 0.01 * truth.towerHeight);
        EXPECT_NEAR(value(7) * 1e4, truth.towerHeight, 0.01 * truth.towerHeight);
        // A mesa with symmetric ramps holds height x full widths at half height.
        const double volume =
            truth.towerHeight * truth.towerWidth * truth.towerLength * pixel * pixel;
        EXPECT_NEAR(value(4) * 1e12, volume, 0.03 * volume);
        // The scans report the outer point of each edge pair: within a pixel
        // or two of the width at half height.
        EXPECT_NEAR(value(11) * 1e4 / pixel, truth.towerWidth, 2);
        EXPECT_NEAR(value(12) * 1e4 / pixel, truth.towerLength, 2);
        // Flat substrate: the roughness is the generator's noise, at most 0.5 Å.
        EXPECT_GT(value(14), 0);
        EXPECT_LT(value(14), truth.noise);
    }
    EXPECT_EQ(rows[0][4], "0");
    EXPECT_EQ(rows[0][7], "0");
}

TEST_F(ReplayTest, RunStartingAfterImageZeroLeavesPercentagesEmpty) {
    const ReplayResult result = replay("from-one");
    ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    const std::string text = ReadFile(result.resultsFile);
    EXPECT_EQ(text, ReadFile(fs::path(TOWER_SOURCE_DIR) / "tests/replay/from-one/expected.dat"));
    const auto rows = Rows(text);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[4], "");  // %_Vol_Increase
        EXPECT_EQ(row[7], "");  // %_Height_Increase
    }
    // Image 2 skipped the tilt stage: the angles of image 1 stand.
    EXPECT_EQ(rows[1][1], rows[0][1]);
    EXPECT_EQ(rows[1][2], rows[0][2]);
}

TEST_F(ReplayTest, ReplayOfARecordedRunGivesTheSameRows) {
    // Record a live run (a redrawn box, a refused one, a switch ticked
    // mid-run), then replay its record into another results file.
    struct Recording : test::RunFixture {
        void TestBody() override {}
    } live;
    live.SetUp();
    live.host.settings.IndexEnd = "002";
    live.scriptImage(0);
    live.scriptLines();
    live.scriptLowAreas();
    live.host.gestures.push_back(test::Drag(10, 10, 12, 12));  // redrawn after No
    live.scriptTowerAndRoughness(1);  // its click puts the area past the left edge: refused
    live.host.gestures.push_back(test::Click(15, 45));
    live.host.answers["Continue with analysis click yes, redraw box click no"] = {
        Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes,  // image 0
        Answer::Yes, Answer::Yes, Answer::No};                            // image 1, first tower
    live.host.answers["Skip image?"] = {Answer::No, Answer::No, Answer::Yes};
    live.host.duringWait[9] = [&live] { live.host.tick(Switch::SaveFlattenData, true); };
    const RunOutcome outcome = BatchRun(live.recorded(), live.state).run();
    ASSERT_EQ(outcome.end, RunEnd::Completed) << outcome.message;
    EXPECT_EQ(std::count_if(live.host.log.begin(), live.host.log.end(),
                            [](const std::string& e) { return e.starts_with("refuse: "); }),
              1);
    const std::string recorded = ReadFile(live.state.ResultsFileName);

    const std::string sessionPath = SessionFileNameFor(live.state.ResultsFileName);
    const Session session = ReadSession(sessionPath);
    ASSERT_EQ(session.runs.size(), 1u);
    ASSERT_EQ(session.runs[0].images.size(), 3u);
    EXPECT_TRUE(session.runs[0].images[2].skip);
    const std::string again = (live.dir_ / "again.dat").string();
    fs::remove(live.dir_ / "imgFlatten001.dat");
    const ReplayResult result = ReplaySession(session, sessionPath, again);
    ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    EXPECT_EQ(ReadFile(again), recorded);
    EXPECT_TRUE(fs::exists(live.dir_ / "imgFlatten001.dat"));
}

// Two runs into one results file, the second starting after image 0 with the
// corner and area size of the first: the same geometry as the sample in one
// run, so every field but the two percentages (which need image 0 in the
// run) matches the sample's reviewed rows.
TEST_F(ReplayTest, TwoRunsRebuildOneResultsFile) {
    const ReplayResult result = replay("two-runs");
    ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    const std::string text = ReadFile(result.resultsFile);
    EXPECT_EQ(text, ReadFile(fs::path(TOWER_SOURCE_DIR) / "tests/replay/two-runs/expected.dat"));
    const auto rows = Rows(text);
    const auto sample =
        Rows(ReadFile(fs::path(TOWER_SOURCE_DIR) / "tests/replay/sample/expected.dat"));
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(sample.size(), 3u);
    EXPECT_EQ(rows[0], sample[0]);
    for (int i = 1; i < 3; ++i) {
        std::vector<std::string> expected = sample[i];
        expected[4] = expected[7] = "";
        EXPECT_EQ(rows[i], expected) << i;
    }
}

// Grids kept from replay to replay, also across image sizes, change no byte:
// nothing a run leaves in them is read by the next.
TEST_F(ReplayTest, GridsKeptFromEarlierReplaysChangeNoByte) {
    const ReplayResult alone = replay("sample");
    ASSERT_EQ(alone.outcome.end, RunEnd::Completed) << alone.outcome.message;
    const std::string sampleRows = ReadFile(alone.resultsFile);

    const fs::path small = work_ / "small";
    fs::create_directories(small);
    SampleSeriesOptions options;
    options.n = 64;
    WriteSampleSeries(small.string(), "img", ".dat", options);
    const std::string smallSession = (small / "session.json").string();
    const Session smallRecord = SampleSeriesSession(3, "results.dat", 64);
    const ReplayResult smallAlone = ReplaySession(smallRecord, smallSession, std::nullopt);
    ASSERT_EQ(smallAlone.outcome.end, RunEnd::Completed) << smallAlone.outcome.message;
    const std::string smallRows = ReadFile(smallAlone.resultsFile);

    RunGrids grids;
    const Session sample = ReadSession((work_ / "session.json").string());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(ReplaySession(smallRecord, smallSession, std::nullopt, {}, &grids).outcome.end,
                  RunEnd::Completed);
        EXPECT_EQ(ReadFile(smallAlone.resultsFile), smallRows);
        ASSERT_EQ(ReplaySession(sample, (work_ / "session.json").string(), std::nullopt, {}, &grids)
                      .outcome.end,
                  RunEnd::Completed);
        EXPECT_EQ(ReadFile(alone.resultsFile), sampleRows);
    }
}

namespace {

// A live run on the small generated series, used outside a RunFixture test.
struct LiveRun : test::RunFixture {
    void TestBody() override {}
    LiveRun() { SetUp(); }
    RunOutcome run(const char* first, const char* last) {
        host.settings.IndexStart = first;
        host.settings.IndexEnd = last;
        return BatchRun(recorded(), state).run();
    }
    std::string sessionPath() const { return SessionFileNameFor(state.ResultsFileName); }
};

}  // namespace

// Three Starts into one results file, as the window keeps its state between
// them: images 0 and 1 with the corner applied on image 0; images 2 and 3,
// whose clicks place the area chosen in the first run; then 3 and 4, which
// fails at the missing image 4 after writing image 3's row. The record holds
// all three and rebuilds the whole file; Save As starts a new record.
TEST_F(ReplayTest, RunsIntoOneResultsFileReplayToTheSameBytes) {
    LiveRun live;
    live.host.corners = {"Bottom Left"};
    live.scriptImage(0);
    live.scriptImage(1);
    ASSERT_EQ(live.run("000", "001").end, RunEnd::Completed);
    live.scriptImage(2);
    live.scriptImage(3);
    ASSERT_EQ(live.run("002", "003").end, RunEnd::Completed);
    live.scriptImage(3);
    const RunOutcome failed = live.run("003", "004");
    ASSERT_EQ(failed.end, RunEnd::Failed);
    EXPECT_TRUE(failed.message.starts_with("Image 4: ")) << failed.message;
    EXPECT_TRUE(live.host.gestures.empty());
    const std::string written = ReadFile(live.state.ResultsFileName);
    ASSERT_EQ(Rows(written).size(), 5u);

    const Session session = ReadSession(live.sessionPath());
    ASSERT_EQ(session.runs.size(), 3u);
    EXPECT_EQ(session.runs[0].inherited, InheritedState{});
    EXPECT_EQ(session.runs[1].inherited, (InheritedState{10, 10, "Bottom Left", {}}));
    EXPECT_EQ(session.runs[2].end, RecordedEnd::Failed);
    EXPECT_EQ(session.runs[2].images.size(), 1u);  // image 3; image 4 wrote nothing

    const std::string again = (live.dir_ / "again.dat").string();
    const ReplayResult result = ReplaySession(session, live.sessionPath(), again);
    ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    EXPECT_EQ(ReadFile(again), written);

    // Without what the second run took over, its clicks would place another
    // area: refused, and the file rebuilt before keeps its bytes.
    Session forgetful = session;
    forgetful.runs[1].inherited = {};
    const RunOutcome refused = ReplaySession(forgetful, live.sessionPath(), again).outcome;
    EXPECT_EQ(refused.end, RunEnd::Failed);
    EXPECT_NE(refused.message.find("runs[1].inherited.RmsAreaWidth: 0 is not what the runs "
                                   "before it leave (10)"),
              std::string::npos)
        << refused.message;
    EXPECT_EQ(ReadFile(again), written);

    // Save As writes a new header, and the record starts again with it.
    WriteResultsHeader(live.state.ResultsFileName);
    live.recorder.startNewRecord();
    live.host.answers["Skip image?"] = {Answer::Yes};
    ASSERT_EQ(live.run("000", "000").end, RunEnd::Completed);
    EXPECT_EQ(ReadSession(live.sessionPath()).runs.size(), 1u);
}

// What a record leaves a run is checked against what the run took over, so
// the records the window writes where its state holds more than the record
// must still replay: a run after one stopped on image 0 once its roughness
// area and corner were chosen (which the record does not hold), a restart
// that goes on with the results file (image 0's values restored from the
// record, where the run before had none), and the first run of a new record
// after Save As (the roughness area and corner of the earlier work).
TEST_F(ReplayTest, RecordsTheWindowWritesWhereItsStateHoldsMoreStillReplay) {
    LiveRun live;
    auto replaysAsWritten = [&live](const char* step) {
        SCOPED_TRACE(step);
        const std::string again = (live.dir_ / "again.dat").string();
        const ReplayResult result =
            ReplaySession(ReadSession(live.sessionPath()), live.sessionPath(), again);
        EXPECT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
        EXPECT_EQ(ReadFile(again), ReadFile(live.state.ResultsFileName));
        fs::remove(again);
    };
    // Stopped on image 0 after its roughness area and corner: no row, no entry.
    live.host.corners = {"Bottom Left", "Bottom Left"};
    live.scriptImage(0);
    live.host.onCaption["Calculating average area"] = [] { throw RunStopped{}; };
    ASSERT_EQ(live.run("000", "001").end, RunEnd::Stopped);
    live.host.onCaption.clear();
    // The next Start places image 1's area with the size and corner chosen then.
    live.scriptImage(1);
    ASSERT_EQ(live.run("001", "001").end, RunEnd::Completed);
    live.scriptImage(0);
    ASSERT_EQ(live.run("000", "000").end, RunEnd::Completed);
    Session record = ReadSession(live.sessionPath());
    ASSERT_EQ(record.runs.size(), 3u);
    EXPECT_TRUE(record.runs[0].images.empty());
    EXPECT_EQ(record.runs[1].inherited, (InheritedState{10, 10, "Bottom Left", {}}));
    replaysAsWritten("after a stop on image 0");

    // A restart on the results file: the window restores what the record leaves.
    SessionRecorder restarted(live.state);
    restarted.continueRecord(live.state.ResultsFileName);
    const InheritedState left = StateLeftBy(restarted.record());
    ASSERT_TRUE(left.reference.volume);
    live.state.selection = {};
    live.state.selection.RmsAreaWidth = left.RmsAreaWidth;
    live.state.selection.RmsAreaHeight = left.RmsAreaHeight;
    live.state.selection.CornerChoice = left.CornerChoice;
    live.state.reference = left.reference;
    live.host.settings.IndexStart = live.host.settings.IndexEnd = "002";
    live.scriptImage(2);
    ASSERT_EQ(BatchRun(live.host.seams({&restarted}), live.state).run().end, RunEnd::Completed);
    EXPECT_EQ(ReadSession(live.sessionPath()).runs.at(3).inherited.reference, left.reference);
    replaysAsWritten("after a restart");

    // Save As: a new header and a new record, the window's state as it was.
    WriteResultsHeader(live.state.ResultsFileName);
    live.recorder.startNewRecord();
    live.state.reference = {};
    live.scriptImage(3);
    ASSERT_EQ(live.run("003", "003").end, RunEnd::Completed);
    record = ReadSession(live.sessionPath());
    ASSERT_EQ(record.runs.size(), 1u);
    EXPECT_EQ(record.runs[0].inherited, (InheritedState{10, 10, "Bottom Left", {}}));
    replaysAsWritten("after Save As");
}

// Runs that failed before their first image (an image resolution the file
// does not hold; a scan file chosen as input) wrote nothing and read nothing:
// the replay passes them over, never touching what they could not read, and
// rebuilds the rows of the runs after them.
TEST_F(ReplayTest, RunsThatFailedBeforeTheirFirstImageReplayAsNothing) {
    LiveRun live;
    live.host.settings.ImageResolution = "25";
    ASSERT_EQ(live.run("000", "001").end, RunEnd::Failed);
    live.host.settings.ImageResolution = "64";
    live.host.corners = {"Bottom Left"};
    live.scriptImage(0);
    live.scriptImage(1);
    ASSERT_EQ(live.run("000", "001").end, RunEnd::Completed);
    const MainWindowState series = live.state;
    { std::ofstream(live.dir_ / "scan002.STP", std::ios::binary) << "UK SOFT\r\n"; }
    live.state.InputFile = (live.dir_ / "scan002.STP").string();
    live.state.input = SplitInputFileName(live.state.InputFile);
    const RunOutcome scan = live.run("002", "002");
    ASSERT_EQ(scan.end, RunEnd::Failed);
    EXPECT_TRUE(scan.message.starts_with("Image 2: ")) << scan.message;
    live.state = series;
    live.scriptImage(2);
    ASSERT_EQ(live.run("002", "002").end, RunEnd::Completed);
    const std::string written = ReadFile(live.state.ResultsFileName);
    ASSERT_EQ(Rows(written).size(), 3u);

    const Session session = ReadSession(live.sessionPath());
    ASSERT_EQ(session.runs.size(), 4u);
    EXPECT_EQ(session.runs[0].end, RecordedEnd::Failed);
    EXPECT_TRUE(session.runs[0].images.empty());
    EXPECT_EQ(session.runs[2].end, RecordedEnd::Failed);
    // What the failed runs could not read is gone: the replay does not look.
    fs::remove(live.dir_ / "scan002.STP");
    const std::string again = (live.dir_ / "again.dat").string();
    const ReplayResult result = ReplaySession(session, live.sessionPath(), again);
    ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(ReadFile(again), written);

    // A session of nothing but such a run records no run over an image.
    Session nothing;
    nothing.runs = {session.runs[0]};
    const ReplayResult none = ReplaySession(nothing, live.sessionPath(), again);
    EXPECT_EQ(none.outcome.end, RunEnd::Failed);
    EXPECT_NE(none.outcome.message.find("records no run over an image"), std::string::npos)
        << none.outcome.message;
}

// A session records its paths from its own folder: recorded with paths
// relative to one working folder, it replays from another.
TEST_F(ReplayTest, SessionRecordedFromAnotherWorkingFolderReplays) {
    LiveRun live;
    struct WorkingFolder {
        fs::path before = fs::current_path();
        ~WorkingFolder() { fs::current_path(before); }
    } restore;
    fs::current_path(live.dir_.parent_path());
    const fs::path folder = live.dir_.filename();
    live.state.InputFile = (folder / "img000.dat").string();  // as the window was given it
    live.state.input = SplitInputFileName(live.state.InputFile);
    live.state.ResultsFileName = (folder / "results.dat").string();
    live.scriptImage(0);
    ASSERT_EQ(live.run("000", "000").end, RunEnd::Completed);

    const std::string sessionPath = (live.dir_ / "results.session.json").string();
    const Session session = ReadSession(sessionPath);
    EXPECT_EQ(session.results, "results.dat");
    EXPECT_EQ(session.runs.at(0).input, "img000.dat");
    fs::current_path(work_);
    const ReplayResult result = ReplaySession(session, sessionPath, std::nullopt);
    ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    EXPECT_EQ(Rows(ReadFile(live.dir_ / "results.dat")).size(), 1u);
}

// The header layout is read with each image: a change during a run is
// recorded with the image that first read it and replayed from there on.
TEST_F(ReplayTest, LayoutChangedDuringARunIsRecordedAndReplayed) {
    LiveRun live;
    SampleSeriesOptions options;
    options.n = LiveRun::kN;
    options.count = 2;
    options.layout = HeaderLayout::PicoScan50;
    const fs::path other = live.dir_ / "v50";
    fs::create_directories(other);
    WriteSampleSeries(other.string(), "img", ".dat", options);
    fs::copy_file(other / "img001.dat", live.dir_ / "img001.dat",
                  fs::copy_options::overwrite_existing);
    live.host.corners = {"Bottom Left"};  // image 1's click places the area on the grid
    live.scriptImage(0);
    live.scriptImage(1);
    live.host.duringWait[0] = [&live] { live.host.headerLayout = HeaderLayout::PicoScan50; };
    const RunOutcome outcome = live.run("000", "001");
    ASSERT_EQ(outcome.end, RunEnd::Completed) << outcome.message;
    const std::string written = ReadFile(live.state.ResultsFileName);

    const Session session = ReadSession(live.sessionPath());
    const SessionRun& run = session.runs.at(0);
    EXPECT_EQ(run.settings.layout, HeaderLayout::PicoScan419);
    EXPECT_EQ(run.images.at(0).layout, std::nullopt);
    EXPECT_EQ(run.images.at(1).layout, HeaderLayout::PicoScan50);
    const std::string again = (live.dir_ / "again.dat").string();
    const ReplayResult result = ReplaySession(session, live.sessionPath(), again);
    ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
    EXPECT_EQ(ReadFile(again), written);
}

// "Align scan lines" is a setting of the run: recorded as "AlignRows" only
// when ticked, read back by the replay, and every number follows from it.
TEST_F(ReplayTest, AlignedScanLinesAreRecordedAndReplayed) {
    std::string rows[2];
    for (const bool align : {false, true}) {
        LiveRun live;
        live.host.tick(Switch::AlignScanLines, align);
        live.scriptImage(0);
        ASSERT_EQ(live.run("000", "000").end, RunEnd::Completed);
        rows[align] = ReadFile(live.state.ResultsFileName);
        const std::string sessionText = ReadFile(live.sessionPath());
        EXPECT_EQ(sessionText.find("\"AlignRows\": true") != std::string::npos, align);
        EXPECT_EQ(sessionText.find("AlignRows") != std::string::npos, align);
        const Session session = ReadSession(live.sessionPath());
        EXPECT_EQ(session.runs.at(0).settings.alignRows, align);
        const std::string again = (live.dir_ / "again.dat").string();
        const ReplayResult result = ReplaySession(session, live.sessionPath(), again);
        ASSERT_EQ(result.outcome.end, RunEnd::Completed) << result.outcome.message;
        EXPECT_EQ(ReadFile(again), rows[align]);
    }
    EXPECT_NE(rows[0], rows[1]);
}

TEST(SessionPaths, BelowTheSessionsFolderRelativeElsewhereAbsolute) {
    struct Case {
        const char* path;
        const char* session;
        const char* stored;
    };
    const Case cases[] = {
        {"/data/run/series/img000.dat", "/data/run/r.session.json", "series/img000.dat"},
        {"/data/run/a/../b/img000.dat", "/data/run/r.session.json", "b/img000.dat"},
        {"/data/img000.dat", "/data/run/r.session.json", "/data/img000.dat"},
        {"/data/runs/img000.dat", "/data/run/r.session.json", "/data/runs/img000.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathForSession(c.path, c.session), c.stored) << c.path;
        EXPECT_EQ(fs::path(PathFromSession(c.stored, c.session)).lexically_normal(),
                  fs::path(c.path).lexically_normal())
            << c.path;
    }
}

TEST_F(ReplayTest, ReplayFailuresNameTheImageAndTheSessionField) {
    WriteSampleSeries((work_ / "series").string(), "img", ".dat", SampleSeriesOptions{});
    const Session good =
        ReadSession((fs::path(TOWER_SOURCE_DIR) / "tests/replay/sample/session.json").string());
    // The sample's run as two Starts of the window: image 0, then images 1
    // and 2 with the roughness area and corner image 0 left.
    auto split = [](Session& s) {
        SessionRun second = s.runs[0];
        s.runs[0].settings.text.IndexEnd = "000";
        s.runs[0].images.resize(1);
        second.settings.text.IndexStart = "001";
        second.images.erase(second.images.begin());
        second.inherited = {30, 20, "Top Left", {}};
        s.runs.push_back(second);
    };
    // Image `k`'s selections of `kind` replaced.
    auto setting = [](std::size_t k, Ask kind, std::vector<double> values) {
        return [=](Session& s) { s.runs[0].images[k].selections.set(kind, values); };
    };
    struct Case {
        const char* name;
        std::function<void(Session&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"missing field",
         [](Session& s) { s.runs[0].images[1].selections.erase(Ask::TowerBoxAgain); },
         "Image 1: the session field \"towerAgain\" is missing"},
        // Session rules, broken before anything is read.
        {"box too small for the heights",
         [](Session& s) {
             s.runs[0].images[0].selections.set(Ask::TowerBoxAgain,
                                                std::vector<double>{120, 120, 121, 140});
         },
         "/session.json: images[0].towerAgain: image 0: "},
        {"tower box dragged up and left",
         [](Session& s) {
             s.runs[0].images[0].selections.set(Ask::TowerBox,
                                                std::vector<double>{166, 166, 90, 90});
         },
         "/session.json: images[0].tower: image 0: "},
        {"point beyond any canvas",
         [](Session& s) {
             s.runs[0].images[0].selections.set(Ask::TowerBox,
                                                std::vector<double>{90, 90, 166, -1e300});
         },
         "/session.json: images[0].tower: image 0: "},
        {"tower box off the grid on a later image",
         [](Session& s) {
             s.runs[0].images[2].selections.set(Ask::TowerBox, std::vector<double>{200, 90, 300, 166});
         },
         "/session.json: images[2].tower: image 2: The rectangle reaches outside the image at "
         "(300, 166)"},
        {"entry of another index", [](Session& s) { s.runs[0].images[1].index = 2; },
         "/session.json: images[1].index: image 2 stands where the run reaches image 1"},
        {"entries out of order",
         [](Session& s) { std::swap(s.runs[0].images[1], s.runs[0].images[2]); },
         "/session.json: images[1].index: image 2 stands where the run reaches image 1"},
        {"entry beyond the range",
         [](Session& s) { s.runs[0].images.push_back(s.runs[0].images[2]); },
         "/session.json: images[3].index: image 2 lies beyond the range"},
        {"canvas of another N", [](Session& s) { s.runs[0].canvas = {100, 100}; },
         "/session.json: canvas: 100 x 100 is not the map the window draws for 256 points a side"},
        {"too few entries for a completed run", [](Session& s) { s.runs[0].images.pop_back(); },
         "/session.json: images: the run is recorded as completed but holds 2 entries"},
        // Presses no window can record: the map takes them only over itself.
        {"line pressed above the map", setting(0, Ask::ReferenceLine, {20, -5, 186, 236}),
         "/session.json: images[0].lines: image 0: reference line 2 of 4 is pressed at row -5, "
         "off the 257 x 257 map"},
        {"line pressed below the map on a later image",
         setting(2, Ask::ReferenceLine, {20, 70, 186, 1000}),
         "/session.json: images[2].lines: image 2: reference line 4 of 4 is pressed at row 1000"},
        {"low area pressed beside the map",
         setting(1, Ask::LowArea, {20, 20, 80, 70, 300, 186, 236, 236}),
         "/session.json: images[1].lowAreas: image 1: low area 2 of 2 is pressed at (300, 186), "
         "off the 257 x 257 map"},
        // A click is kept where it was released, anywhere; the area it places is not.
        {"click placing the roughness area past the grid",
         setting(1, Ask::RoughnessClick, {240, 180}),
         "/session.json: images[1].roughnessClick: image 1: The rectangle reaches outside the "
         "image at (270, 200)"},
        // What a run took over differs from what the runs before it left.
        {"roughness area other than the one left",
         [&split](Session& s) {
             split(s);
             s.runs[1].inherited.RmsAreaWidth = 0;
         },
         "/session.json: runs[1].inherited.RmsAreaWidth: 0 is not what the runs before it leave "
         "(30)"},
        {"corner other than the one left",
         [&split](Session& s) {
             split(s);
             s.runs[1].inherited.CornerChoice = "Bottom Right";
         },
         "/session.json: runs[1].inherited.CornerChoice: \"Bottom Right\" is not what the runs "
         "before it leave (\"Top Left\")"},
        {"image 0 values no run set",
         [&split](Session& s) {
             split(s);
             s.runs[1].inherited.reference = {0.5, 0.25};
         },
         "/session.json: runs[1].inherited.ReferenceVolume: 0.5 is not what the runs before it "
         "leave (none)"},
        {"image 0 values of neither kind",
         [&split](Session& s) {
             split(s);
             s.runs[0].images[0].reference = {1, 2};
             s.runs[1].inherited.reference = {1, 0.25};
         },
         "/session.json: runs[1].inherited.ReferenceHeight: 0.25 is not what the runs before it "
         "leave (2), nor what the run before took over (none)"},
        {"image 0 values before the first run",
         [](Session& s) { s.runs[0].inherited.reference.height = 0.25; },
         "/session.json: inherited.ReferenceHeight: 0.25 is not what the runs before it leave "
         "(none)"},
        // Images that cannot be read, found before the first one is.
        {"later image missing", [this](Session&) { fs::remove(work_ / "series/img002.dat"); },
         "Image 2: Cannot open "},
        {"later image a folder",
         [this](Session&) {
             fs::remove(work_ / "series/img001.dat");
             fs::create_directory(work_ / "series/img001.dat");
         },
         "Image 1: "},
        {"later image a FIFO",
         [this](Session&) {
             fs::remove(work_ / "series/img002.dat");
             ::mkfifo((work_ / "series/img002.dat").c_str(), 0666);
         },
         "Image 2: "},
    };
    // The results file the window wrote stays byte for byte whatever fails.
    const std::string results =
        ReplayResultsFile(good, (work_ / "session.json").string(), std::nullopt);
    const std::string old = std::string(kResultsHeader) + "\r\n 0 ,, 1 ,\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(results, old);
        fs::remove_all(work_ / "series");
        fs::create_directory(work_ / "series");
        WriteSampleSeries((work_ / "series").string(), "img", ".dat", SampleSeriesOptions{});
        Session session = good;
        c.change(session);
        const ReplayResult result = replaySession(session);
        EXPECT_EQ(result.outcome.end, RunEnd::Failed);
        const std::string& message = result.outcome.message;
        // A message of the session's own rules starts with the session's name.
        const std::string expected =
            c.message[0] == '/' ? work_.string() + c.message : std::string(c.message);
        EXPECT_TRUE(message.starts_with(expected)) << message;
        EXPECT_TRUE(result.outcome.message.ends_with(results + " was left as it was"))
            << result.outcome.message;
        EXPECT_EQ(ReadFile(results), old);
    }
}

// A replay whose settings a run refuses (here a step of 0) must not empty the
// results file it would have written to.
TEST_F(ReplayTest, RefusedSettingsLeaveAnExistingResultsFileAlone) {
    Session session =
        ReadSession((fs::path(TOWER_SOURCE_DIR) / "tests/replay/sample/session.json").string());
    session.runs[0].settings.text.IndexStep = "0";
    const fs::path results = work_ / "results.dat";
    { std::ofstream(results, std::ios::binary) << "earlier rows\r\n"; }
    const ReplayResult result =
        ReplaySession(session, (work_ / "session.json").string(), results.string());
    EXPECT_EQ(result.outcome.end, RunEnd::Refused);
    EXPECT_EQ(ReadFile(results.string()), "earlier rows\r\n");
}

// A results file another run holds fails the replay, also one that had no
// row to write (every image skipped), and keeps that run's bytes.
TEST_F(ReplayTest, AResultsFileHeldByAnotherRunFailsTheReplay) {
    WriteSampleSeries((work_ / "series").string(), "img", ".dat", SampleSeriesOptions{});
    const Session sample =
        ReadSession((fs::path(TOWER_SOURCE_DIR) / "tests/replay/sample/session.json").string());
    Session skipped = sample;
    for (SessionImage& image : skipped.runs[0].images) {
        SessionImage bare;
        bare.index = image.index;
        bare.skip = true;
        image = bare;
    }
    const fs::path results = work_ / "results.dat";
    { std::ofstream(results, std::ios::binary) << "the other run's rows\r\n"; }
    const ResultsLock other(results.string());
    for (const Session* session : {&sample, static_cast<const Session*>(&skipped)}) {
        bool completed = true;
        try {
            completed = ReplaySession(*session, (work_ / "session.json").string(), results.string())
                            .outcome.end == RunEnd::Completed;
        } catch (const std::exception& e) {
            completed = false;
            EXPECT_NE(std::string(e.what()).find("in use by another run"), std::string::npos);
        }
        EXPECT_FALSE(completed);
        EXPECT_EQ(ReadFile(results.string()), "the other run's rows\r\n");
    }
}

TEST(SessionFile, RoundTripsAndRejectsWhatItCannotRead) {
    const std::string samplePath = std::string(TOWER_SOURCE_DIR) + "/samples/sample-session.json";
    const Session sample = ReadSession(samplePath);
    EXPECT_EQ(ParseSession(SessionText(sample), "again"), sample);
    ASSERT_EQ(sample.runs.size(), 1u);
    EXPECT_EQ(sample.runs[0].images[0].corner, "Top Left");
    EXPECT_EQ(sample.runs[0].images[1].selections.at(Ask::RoughnessClick),
              (std::vector<double>{30, 180}));

    const std::string text = ReadFile(samplePath);
    auto replaced = [&text](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {replaced("\"tower-session\"", "\"other\""), "format"},
        {replaced("\"version\": 1", "\"version\": 3"), "version 3 is not supported"},
        {replaced("\"PicoScanVersion\": \"4.19\"", "\"PicoScanVersion\": \"6\""),
         "settings.PicoScanVersion"},
        {replaced("\"lines\": [20, 70, 186, 236]", "\"lines\": [20, 70]"), "image 0.lines"},
        {replaced("\"index\": 1,", "\"index\": \"1\","), "images[1].index"},
        {"{ \"format\": ", "not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            ParseSession(c.text, "s.json");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_TRUE(std::string(e.what()).starts_with("s.json")) << e.what();
        }
    }
}

}  // namespace
}  // namespace tower
