// A batch run meeting a fault between two images: the run ends with a message
// naming the image and the file, the rows written before stay byte for byte,
// and no levelled or session file is left half-written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <random>

#include "app/batch_run.h"
#include "app/replay_host.h"
#include "support/run_fixture.h"
#include "fault_support.h"
#include "io/levelled_file.h"
#include "io/results_file.h"
#include "io/session_file.h"
#include "testdata/sample_series.h"

namespace tower {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using test::ReadFile;
using ::testing::StartsWith;
using test::Temporaries;
using test::TmpfsMount;

// A run of images 0 and 1 whose fault strikes when image 1 is about to be read.
class RunFaults : public test::RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        series_ = dir_;
        image1_ = ReadFile(series_ / "img001.dat");
    }

    // Runs 0 to 1 from a fresh results file; `fault` runs just before image 1
    // is read, and `rowsBefore` holds the results file as it stood then.
    RunOutcome runWithFault(const std::function<void()>& fault) {
        test::WriteFile(series_ / "img001.dat", image1_);
        WriteResultsHeader(state.ResultsFileName);
        state.selection = {};
        host.gestures.clear();
        host.log.clear();
        host.waits = 0;
        host.settings.IndexEnd = "001";
        scriptImage(0);
        scriptImage(1);
        host.gestures.push_back(test::Click(15, 45));  // the first click is refused
        host.onCaption["Reading file number 001"] = [&] {
            rowsBefore = ReadFile(state.ResultsFileName);
            fault();
        };
        return BatchRun(recorded(), state).run();
    }

    // The header and image 0's row, nothing of image 1.
    void expectOnlyImageZeroKept(const RunOutcome& outcome, const std::string& file) {
        EXPECT_EQ(outcome.end, RunEnd::Failed);
        EXPECT_THAT(outcome.message, AllOf(StartsWith("Image 1: "), HasSubstr(file)));
        EXPECT_EQ(ReadFile(state.ResultsFileName), rowsBefore);
        EXPECT_EQ(resultRows().size(), 1u);
        EXPECT_EQ(record().runs.at(0).images.size(), 1u);
        EXPECT_THAT(Temporaries(series_), ::testing::IsEmpty());
    }

    std::filesystem::path series_;  // the folder of the images
    std::string image1_;
    std::string rowsBefore;
};

TEST_F(RunFaults, ResultsFolderTurnedReadOnlyBetweenImages) {
    TmpfsMount mount("4m");
    TOWER_REQUIRE_MOUNT(mount);
    state.ResultsFileName = mount.file("results.dat");
    const RunOutcome outcome = runWithFault([&] { mount.makeReadOnly(); });
    expectOnlyImageZeroKept(outcome, state.ResultsFileName);
    EXPECT_THAT(outcome.message, HasSubstr("Read-only file system"));
    EXPECT_THAT(Temporaries(mount.path()), ::testing::IsEmpty());
}

// The series, its results and its record on a disk that fills up while image
// 0 is done: image 1's tilted file cannot be written, and neither it nor the
// record is left half-written under its name.
TEST_F(RunFaults, DiskFullBetweenImages) {
    TmpfsMount mount("4m");
    TOWER_REQUIRE_MOUNT(mount);
    for (const char* name : {"img000.dat", "img001.dat"})
        std::filesystem::copy_file(dir_ / name, mount.path() / name);
    series_ = mount.path();
    state.InputFile = mount.file("img000.dat");
    state.input = SplitInputFileName(state.InputFile);
    state.ResultsFileName = mount.file("results.dat");
    host.tick(Switch::SaveTiltedData, true);

    const std::string tilted0 = mount.file("imgTilted000.dat");
    const std::string session = SessionFileNameFor(state.ResultsFileName);
    std::string tilted0Before, sessionBefore;
    const RunOutcome outcome = runWithFault([&] {
        tilted0Before = ReadFile(tilted0);
        sessionBefore = ReadFile(session);
        mount.fill();
    });

    const std::string tilted1 = mount.file("imgTilted001.dat");
    expectOnlyImageZeroKept(outcome, tilted1);
    EXPECT_THAT(outcome.message, HasSubstr("No space left on device"));
    EXPECT_FALSE(std::filesystem::exists(tilted1));
    EXPECT_FALSE(tilted0Before.empty());
    EXPECT_EQ(ReadFile(tilted0), tilted0Before);
    EXPECT_EQ(ReadFile(session), sessionBefore);
}

// The disk fills in the middle of a row: the part written is taken back, so
// the file never ends in half a row. A file-size limit cuts the write short.
TEST(ResultsRowFault, RowCutShortIsTakenBackWhole) {
    const test::TempFolder folder;
    const std::string path = folder.file("results.dat");
    WriteResultsHeader(path);
    ResultsRow row;
    row.fileNumber = 0;
    row.volume = 1.25;
    AppendResultsRow(path, row);
    const std::string before = ReadFile(path);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before.size() + 10, before.size() + 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            AppendResultsRow(path, row);
        } catch (const Error& e) {
            ::_exit(std::string(e.what()).find(path) != std::string::npos ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the cut row was reported as written; 2: the "
                                         "message does not name the file";
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(RunFaults, ImageDeletedBetweenImages) {
    const std::string image1 = (dir_ / "img001.dat").string();
    const RunOutcome outcome = runWithFault([&] { std::filesystem::remove(image1); });
    expectOnlyImageZeroKept(outcome, image1);
    EXPECT_THAT(outcome.message, HasSubstr("No such file or directory"));
}

TEST_F(RunFaults, ImageReplacedByGarbageBetweenImages) {
    std::mt19937 random(7);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string text;  // a header of the right length, then a data line that is no number
    for (int line = 1; line <= 200; ++line) text += "length_x    25\r\n";
    text += "garbage\r\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* where;
    } cases[] = {{"binary noise", noise, " line "}, {"text", text, " line 201: "}};

    const std::string image1 = (dir_ / "img001.dat").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutcome outcome = runWithFault([&] { test::WriteFile(image1, c.bytes); });
        expectOnlyImageZeroKept(outcome, image1 + c.where);
    }
}

// The headless replay meets the same fault the same way: the image that
// vanished while the one before it was measured ends the replay naming it.
// The results file stays as it was (or is not made at all): the replay's
// new file takes its name only once the replay completed.
TEST(ReplayFault, ImageDeletedBetweenImagesOfAReplay) {
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an existing results file" : "no results file before");
        const test::TempFolder folder;
        std::filesystem::create_directory(folder.file("series"));
        WriteSampleSeries(folder.file("series"), "img", ".dat", SampleSeriesOptions{});
        const std::string sessionPath = folder.file("session.json");
        std::filesystem::copy_file(TOWER_SOURCE_DIR "/tests/replay/sample/session.json",
                                   sessionPath);
        const std::string results = folder.file("results.dat");
        const std::string old = std::string(kResultsHeader) + "\r\n 7 ,, 1 ,\r\n";
        if (existed) test::WriteFile(results, old);
        const std::string image1 = folder.file("series/img001.dat");

        ReplayDrawing drawing;
        drawing.onImageDrawn = [&](double index) {
            if (index == 0) std::filesystem::remove(image1);
        };
        const ReplayResult replay =
            ReplaySession(ReadSession(sessionPath), sessionPath, std::nullopt, drawing);
        EXPECT_EQ(replay.outcome.end, RunEnd::Failed);
        EXPECT_THAT(replay.outcome.message,
                    AllOf(StartsWith("Image 1: "), HasSubstr(image1),
                          EndsWith(results + (existed ? " was left as it was" : " was not written"))));
        if (existed) {
            EXPECT_EQ(ReadFile(results), old);
            EXPECT_THAT(test::FolderEntries(folder.path()),
                        ::testing::ElementsAre("results.dat", "series", "session.json"));
        } else {
            EXPECT_THAT(test::FolderEntries(folder.path()),
                        ::testing::ElementsAre("series", "session.json"));
        }
    }
}

}  // namespace
}  // namespace tower
