// tower-batch as a user runs it: exit status, the one-line failure message,
// the printed results table.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <thread>
#include <filesystem>

#include "io/results_file.h"
#include "support/temp_folder.h"
#include "testdata/sample_series.h"

namespace {

namespace fs = std::filesystem;

using tower::test::ReadFile;

// Each test gets its own temporary folder holding a sample image series under series/ and a copy
// of the sample session as session.json, and runs the built tower-batch on them through the shell.
class TowerBatch : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample session names its input as series/img000.dat, so the series has to be written
        // under work_/series before any run.
        fs::create_directories(work_ / "series");
        tower::WriteSampleSeries((work_ / "series").string(), "img", ".dat",
                                 tower::SampleSeriesOptions{});
        fs::copy_file(fs::path(TOWER_SOURCE_DIR) / "samples/sample-session.json",
                      work_ / "session.json");
    }

    // Runs tower-batch with `args`; returns its exit status.
    int run(const std::string& args) {
        // The shell redirection truncates out and err on every call, so out() and err() always
        // read what the last run printed; `args` reaches the shell as it stands.
        const std::string command = std::string(TOWER_BINARY_DIR) + "/src/cli/tower-batch " + args +
                                    " >" + (work_ / "out").string() + " 2>" +
                                    (work_ / "err").string();
        const int status = std::system(command.c_str());
        // A child ended by a signal, or a shell that could not run, gives -1, which no exit-status
        // expectation below matches.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out() const { return ReadFile(work_ / "out"); }
    std::string err() const { return ReadFile(work_ / "err"); }

    // folder_ is declared before work_ because members are initialised in declaration order and
    // work_ reads folder_.path().
    tower::test::TempFolder folder_;
    fs::path work_ = folder_.path();
};

TEST_F(TowerBatch, ReplaysTheSampleAndPrintsItsTable) {
    EXPECT_EQ(run((work_ / "session.json").string() + " --print"), 0) << err();
    const std::string results = ReadFile(work_ / "results.dat");
    EXPECT_EQ(out(), results);
    // The sample replays images 000 to 002, so the table has a header line plus three rows, each
    // ended by a newline.
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 4);  // header and 3 rows
    EXPECT_TRUE(err().empty());
}

TEST_F(TowerBatch, OutDirHoldsAPictureOfEveryStageOfEveryImage) {
    EXPECT_EQ(run((work_ / "session.json").string() + " --out-dir " + (work_ / "maps").string()),
              0)
        << err();
    std::vector<std::string> expected;
    // Five stages times three image indices gives 15 pictures, e.g. tilted001.png.
    for (const char* stage : {"flattened", "input", "regraph", "tilted", "tower"})
        for (const char* index : {"000", "001", "002"})
            expected.push_back(std::string(stage) + index + ".png");
    // The nested loops build the names stage by stage; sorting them before the comparison makes
    // the order alphabetical.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tower::test::FolderEntries(work_ / "maps"), expected);
    EXPECT_TRUE(err().empty()) << err();  // the sample's rows all mean something
}

TEST_F(TowerBatch, AValueThatMeansNothingIsOneLineOnStandardErrorAndTheFileStands) {
    // A movie frame whose tower box finds no half-height edge on one side.
    const std::string input =
        (fs::path(TOWER_SOURCE_DIR) / "tests/realdata/hsafm/img000.dat").string();
    // The canvas is 201 x 201 for an ImageResolution of 200, one more than the points a side, as
    // 257 x 257 is for 256 in the sample.
    tower::test::WriteFile(work_ / "frame.json", R"({
  "format": "tower-session", "version": 2, "results": "frame.dat",
  "runs": [{
    "input": ")" + input + R"(", "canvas": [201, 201],
    "settings": {"ImageResolution": "200", "IndexStart": "000", "IndexEnd": "000",
                 "IndexStep": "1", "PicoScanVersion": "4.19", "PreTiltedYesNo": false,
                 "PreFlattenYesNo": false, "SaveTiltedData": false, "SaveFlattenData": false},
    "end": "completed",
    "images": [{"index": 0, "lines": [16, 54, 144, 184],
                "lowAreas": [[16, 16, 60, 54], [140, 144, 184, 184]],
                "tower": [66, 117, 112, 163], "towerAgain": [79, 130, 99, 150],
                "roughness": [30, 20, 60, 40], "corner": "Top Left"}]
  }]
})");
    // A value that means nothing is a warning, not a failure: the exit status stays 0 and the row
    // is still written.
    EXPECT_EQ(run((work_ / "frame.json").string()), 0) << err();
    EXPECT_EQ(err(),
              "tower-batch: warning: Image 0: Average_Width: empty: the half-height scan along "
              "the box's centre row found no edge on one side\n");
    const std::string results = ReadFile(work_ / "frame.dat");
    // IndexStart and IndexEnd are both 000, so one image gives the header and one row.
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 2);  // header and the row

    // Side by side, the line names its session.
    const std::string session = (work_ / "frame.json").string();
    EXPECT_EQ(run("-j 1 " + session), 0) << err();
    // Run through a worker with -j 1, the same warning gains the session's path after the prefix,
    // and the results file must match the single run byte for byte.
    EXPECT_EQ(err(), "tower-batch: warning: " + session +
                         ": Image 0: Average_Width: empty: the half-height scan along the box's "
                         "centre row found no edge on one side\n");
    EXPECT_EQ(ReadFile(work_ / "frame.dat"), results);
}

// A replay that fails midway says so in one line, and the results file it
// would have replaced keeps its bytes.
TEST_F(TowerBatch, FailureIsOneLineNamingTheImageAndTheResultsFileStays) {
    // A header plus a made-up row with CRLF endings: bytes no replay would write, so finding them
    // afterwards shows the file was never replaced.
    const std::string old = std::string(tower::kResultsHeader) + "\r\n 0 ,, 7 ,\r\n";
    tower::test::WriteFile((work_ / "r.dat").string(), old);
    // After these three steps series/img002.dat names a folder, so images 0 and 1 read and the
    // replay fails on image 2.
    std::filesystem::create_directory(work_ / "series/img002.dat.d");
    fs::remove(work_ / "series/img002.dat");
    // A folder in the image's place: refused before anything is written.
    fs::rename(work_ / "series/img002.dat.d", work_ / "series/img002.dat");
    EXPECT_EQ(run((work_ / "session.json").string() + " --results " + (work_ / "r.dat").string()),
              1);
    const std::string message = err();
    // The message names image 2, proving the failure came midway and not before the first image.
    EXPECT_TRUE(message.starts_with("tower-batch: Image 2: ")) << message;
    EXPECT_TRUE(message.ends_with((work_ / "r.dat").string() + " was left as it was\n")) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(ReadFile(work_ / "r.dat"), old);
}

// A replay killed at any moment, by a signal it can catch or one it cannot,
// leaves the results file it was replacing byte for byte, and no temporary.
TEST_F(TowerBatch, KilledAtRandomMomentsTheOldResultsFileStaysWhole) {
    const std::string old = std::string(tower::kResultsHeader) + "\r\n 0 ,, 7 ,\r\n";
    const std::string results = (work_ / "results.dat").string();
    const std::string program = std::string(TOWER_BINARY_DIR) + "/src/cli/tower-batch";
    const std::string session = (work_ / "session.json").string();
    // Forks and execs tower-batch directly; the child's stderr goes to /dev/null, and 126 or 127
    // as exit status mark a failed freopen or execl.
    auto start = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!::freopen("/dev/null", "w", stderr)) ::_exit(126);
            ::execl(program.c_str(), program.c_str(), session.c_str(), nullptr);
            ::_exit(127);
        }
        return pid;
    };
    // How long a whole replay takes here, to spread the kills over it.
    tower::test::WriteFile(results, old);
    // One uninterrupted run sets both the time to spread the kills over and the bytes of a
    // completed replay.
    const auto begun = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(start(), &status, 0);
    const auto whole = std::chrono::steady_clock::now() - begun;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string replayed = ReadFile(results);

    // A fixed seed makes the sleep times repeat from one run of the test to the next.
    std::mt19937 random(17);
    int killedMidway = 0;
    for (int attempt = 0; attempt < 24; ++attempt) {
        // Even attempts send SIGINT, which a process can catch, and odd ones SIGKILL, which it
        // cannot: 12 of each.
        const int signal = attempt % 2 ? SIGKILL : SIGINT;
        tower::test::WriteFile(results, old);
        const pid_t pid = start();
        // The delay is uniform over 0 to 1.2 times a whole replay, so about one draw in six lands
        // after the replay would have ended; e.g. whole = 500 ms and a draw of 0.9 sleep 450 ms.
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(
            whole * std::uniform_real_distribution<double>(0, 1.2)(random)));
        ::kill(pid, signal);
        ::waitpid(pid, &status, 0);
        SCOPED_TRACE("attempt " + std::to_string(attempt) + ", status " + std::to_string(status));
        // Killed before the new file took the name: the old file, whole;
        // killed after it, or not killed at all: the completed one.
        const std::string now = ReadFile(results);
        EXPECT_TRUE(now == old || now == replayed) << now;
        // Whatever the exit status, a process that exited on its own must have left the completed
        // file.
        if (WIFEXITED(status)) {
            EXPECT_EQ(now, replayed);
        }
        // Counts attempts killed before the new file took the name; at least one is required, else
        // no interruption was ever tested.
        if (now == old) ++killedMidway;
        // Temporaries beginning with .tower- must not outlive the process in the folder of the
        // results file, whichever signal ended it.
        for (const auto& entry : fs::directory_iterator(work_))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".tower-")) << entry.path();
    }
    EXPECT_GT(killedMidway, 0);
}

TEST_F(TowerBatch, UsageErrorsAndHelp) {
    // Usage errors exit with 2: no session, --print with two sessions, -j 0, and -j or --results
    // with no value.
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("a.json b.json --print"), 2);  // --print takes one session
    EXPECT_EQ(run("-j 0 a.json b.json"), 2);
    EXPECT_EQ(run("a.json b.json -j"), 2);
    EXPECT_EQ(run("a.json --results"), 2);
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(out().find("usage: tower-batch SESSION.json"), std::string::npos);
    EXPECT_EQ(run("--version"), 0);
    EXPECT_TRUE(out().starts_with("tower-batch ")) << out();
    // A missing session file is a failure of the run, status 1, not a usage error, and its message
    // names the file.
    EXPECT_EQ(run((work_ / "missing.json").string()), 1);
    EXPECT_NE(err().find("missing.json"), std::string::npos);
}

// A copy of the sample session beside it, with its own input and results.
void WriteSession(const fs::path& path, const std::string& input, const std::string& results) {
    std::string text = ReadFile(fs::path(TOWER_SOURCE_DIR) / "samples/sample-session.json");
    auto replace = [&](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("\"series/img000.dat\"", "\"" + input + "\"");
    replace("\"results.dat\"", "\"" + results + "\"");
    tower::test::WriteFile(path.string(), text);
}

// Counts newline characters, so a last line without one is not counted.
long Lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

TEST_F(TowerBatch, SessionsSideBySideGiveTheRowsOfOneByOneAndOneLineEach) {
    // The one-session run gives the reference rows; a and b replay the same input, so their files
    // must equal it.
    ASSERT_EQ(run((work_ / "session.json").string()), 0) << err();
    const std::string alone = ReadFile(work_ / "results.dat");
    WriteSession(work_ / "a.json", "series/img000.dat", "a.dat");
    // gone.json reads from a folder that does not exist, so it fails on its first image.
    WriteSession(work_ / "gone.json", "nowhere/img000.dat", "gone.dat");
    WriteSession(work_ / "b.json", "series/img000.dat", "b.dat");

    // With one worker, b is replayed by the process that replayed a and then
    // failed on gone: nothing of either may reach its rows.
    for (const std::string jobs : {"1", "2"}) {
        SCOPED_TRACE("-j " + jobs);
        // Removed each time so rows left by the -j 1 pass cannot satisfy the checks of the -j 2
        // pass.
        fs::remove(work_ / "a.dat");
        fs::remove(work_ / "b.dat");
        EXPECT_EQ(run("-j " + jobs + " " + (work_ / "a.json").string() + " " +
                      (work_ / "gone.json").string() + " " + (work_ / "b.json").string()),
                  1);
        EXPECT_EQ(ReadFile(work_ / "a.dat"), alone);
        EXPECT_EQ(ReadFile(work_ / "b.dat"), alone);
        const std::string lines = out();
        // One line on standard output for each completed session, a and b, and one on standard
        // error for gone.
        EXPECT_EQ(Lines(lines), 2) << lines;
        EXPECT_NE(lines.find((work_ / "a.json").string() + ": 3 rows written to " +
                             (work_ / "a.dat").string() + "\n"),
                  std::string::npos)
            << lines;
        EXPECT_EQ(Lines(err()), 1) << err();
        EXPECT_TRUE(
            err().starts_with("tower-batch: " + (work_ / "gone.json").string() + ": Image 0: "))
            << err();
    }
}

TEST_F(TowerBatch, SessionsNamingTheSameResultsFileAreRefusedBeforeEitherStarts) {
    tower::test::WriteFile((work_ / "a.dat").string(), "kept\n");
    WriteSession(work_ / "a.json", "series/img000.dat", "a.dat");
    // This results path differs in spelling but reaches the same a.dat, so both a and again are
    // refused while b still runs.
    WriteSession(work_ / "again.json", "series/img000.dat", "./series/../a.dat");
    WriteSession(work_ / "b.json", "series/img000.dat", "b.dat");

    EXPECT_EQ(run((work_ / "a.json").string() + " " + (work_ / "b.json").string() + " " +
                  (work_ / "again.json").string()),
              1);
    // a.dat keeps its bytes because neither session naming it is replayed; b.dat holds the header
    // and 3 rows.
    EXPECT_EQ(ReadFile(work_ / "a.dat"), "kept\n");
    EXPECT_EQ(Lines(ReadFile(work_ / "b.dat")), 4);
    EXPECT_EQ(Lines(out()), 1) << out();
    EXPECT_EQ(Lines(err()), 2) << err();
    EXPECT_NE(err().find("a.json: not replayed: its results file"), std::string::npos) << err();
    EXPECT_NE(err().find("again.json: not replayed: its results file"), std::string::npos) << err();
}

// One session's output may be no other session's input or output, however
// it is named (a hard link here): both are refused before either starts.
TEST_F(TowerBatch, ASessionWritingAnotherOnesInputIsRefusedWithIt) {
    fs::create_directories(work_ / "other");
    for (const char* name : {"img000.dat", "img001.dat", "img002.dat"})
        fs::copy_file(work_ / "series" / name, work_ / "other" / name);
    // linked.dat is a hard link to img002.dat, one of a's input images, so c writing linked.dat
    // would overwrite a's input under another name.
    fs::create_hard_link(work_ / "series/img002.dat", work_ / "linked.dat");
    WriteSession(work_ / "a.json", "series/img000.dat", "a.dat");
    WriteSession(work_ / "c.json", "other/img000.dat", "linked.dat");
    // Reading the same inputs as another session is allowed: b runs and gives the one line on
    // standard output.
    WriteSession(work_ / "b.json", "other/img000.dat", "b.dat");  // reads what c reads
    const std::string image = ReadFile(work_ / "series/img002.dat");

    EXPECT_EQ(run("-j 2 " + (work_ / "a.json").string() + " " + (work_ / "c.json").string() + " " +
                  (work_ / "b.json").string()),
              1);
    EXPECT_EQ(ReadFile(work_ / "series/img002.dat"), image);
    EXPECT_FALSE(fs::exists(work_ / "a.dat"));
    EXPECT_EQ(Lines(out()), 1) << out();  // b
    EXPECT_NE(err().find("a.json: not replayed: an input image "), std::string::npos) << err();
    EXPECT_NE(err().find("c.json: not replayed: its results file "), std::string::npos) << err();
    EXPECT_NE(err().find("is also an input image of " + (work_ / "a.json").string()),
              std::string::npos)
        << err();
}

// The levelled files a session saves count among its outputs: one that is
// another session's input image or results file refuses both sessions
// before either starts, and every file keeps its bytes.
TEST_F(TowerBatch, ALevelledFileOfOneSessionIsNoOtherSessionsInputOrOutput) {
    WriteSession(work_ / "a.json", "series/img000.dat", "a.dat");
    {
        std::string text = ReadFile(work_ / "a.json");
        const std::string off = "\"SaveTiltedData\": false";
        // With SaveTiltedData on, a saves levelled files, which then count among its outputs.
        text.replace(text.find(off), off.size(), "\"SaveTiltedData\": true");
        tower::test::WriteFile((work_ / "a.json").string(), text);
    }
    // The copies put existing files at the imgTilted names the cases give b, so b's input or
    // results file collides with a levelled file of a.
    for (const char* name : {"000", "001", "002"})
        fs::copy_file(work_ / "series" / ("img" + std::string(name) + ".dat"),
                      work_ / "series" / ("imgTilted" + std::string(name) + ".dat"));
    const std::string image = ReadFile(work_ / "series/imgTilted001.dat");
    const struct {
        const char* input;
        const char* results;
        const char* role;  // what the levelled file is to b
    } cases[] = {
        {"series/imgTilted000.dat", "b.dat", "an input image"},
        {"series/img000.dat", "series/imgTilted001.dat", "the results file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        WriteSession(work_ / "b.json", c.input, c.results);
        EXPECT_EQ(run("-j 2 " + (work_ / "a.json").string() + " " + (work_ / "b.json").string()),
                  1);
        EXPECT_EQ(ReadFile(work_ / "series/imgTilted001.dat"), image);
        EXPECT_FALSE(fs::exists(work_ / "a.dat"));
        EXPECT_FALSE(fs::exists(work_ / "b.dat"));
        // Neither session runs, so nothing is printed on standard output.
        EXPECT_EQ(out(), "");
        EXPECT_NE(err().find("a.json: not replayed: a levelled file "), std::string::npos) << err();
        EXPECT_NE(
            err().find("is also " + std::string(c.role) + " of " + (work_ / "b.json").string()),
            std::string::npos)
            << err();
        EXPECT_NE(err().find("b.json: not replayed: "), std::string::npos) << err();
    }
}

// --check gives the refusals a side-by-side replay would, and touches nothing.
TEST_F(TowerBatch, CheckRefusesWhatASideBySideReplayWouldAndWritesNothing) {
    WriteSession(work_ / "a.json", "series/img000.dat", "a.dat");
    WriteSession(work_ / "again.json", "series/img000.dat", "./series/../a.dat");
    WriteSession(work_ / "b.json", "series/img000.dat", "b.dat");
    const std::string a = (work_ / "a.json").string(), b = (work_ / "b.json").string();

    // With no conflict, --check prints one "writes" line per session naming its results file and
    // exits with 0, replaying nothing.
    EXPECT_EQ(run("--check " + a + " " + b), 0) << err();
    EXPECT_EQ(out(), a + ": writes " + (work_ / "a.dat").string() + "\n" + b + ": writes " +
                         (work_ / "b.dat").string() + "\n");
    // Adding again.json, whose results file is a's, and a missing session gives exit 1: b's line
    // on standard output and three refusals (a, again, missing) on standard error.
    EXPECT_EQ(run("--check " + a + " " + b + " " + (work_ / "again.json").string() + " " +
                  (work_ / "missing.json").string()),
              1);
    EXPECT_EQ(Lines(out()), 1) << out();
    EXPECT_EQ(Lines(err()), 3) << err();
    EXPECT_NE(err().find("missing.json"), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(work_ / "a.dat"));
    EXPECT_FALSE(fs::exists(work_ / "b.dat"));
    // --check and --print together are a usage error.
    EXPECT_EQ(run("--check " + a + " --print"), 2);

    // A list of one session (a chunk's last) still reports it in one line.
    tower::test::WriteFile((work_ / "list.txt").string(), "\n" + a + "\r\n");
    EXPECT_EQ(run("--list " + (work_ / "list.txt").string()), 0) << err();
    EXPECT_EQ(out(), a + ": 3 rows written to " + (work_ / "a.dat").string() + "\n");
    EXPECT_EQ(run("--list " + (work_ / "list.txt").string() + " --print"), 2);
    // A list file that cannot be read is a usage error, status 2, not a run failure.
    EXPECT_EQ(run("--list " + (work_ / "nowhere.txt").string()), 2);
}

// --check refuses each session its replay would refuse before writing, with
// the replay's message, beside one that replays; nothing is written.
TEST_F(TowerBatch, CheckRefusesWhatTheReplayRefusesBeforeWritingWithItsMessage) {
    // Unlike WriteSession, a missing `from` fails the expectation and returns the text unchanged
    // instead of throwing.
    auto edited = [](const char* file, const std::string& from, const std::string& to) {
        std::string text = ReadFile(fs::path(TOWER_SOURCE_DIR) / file);
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const char* sample = "samples/sample-session.json";
    const char* twoRuns = "tests/replay/two-runs/session.json";
    const struct {
        const char* name;
        std::string session;
        std::string says;
    } cases[] = {
        {"line pressed off the map",
         edited(sample, "\"lines\": [20, 70, 186, 236]", "\"lines\": [20, -5, 186, 236]"),
         "images[0].lines: image 0: reference line 2 of 4 is pressed at row -5, off the 257 x 257 "
         "map"},
        {"inherited other than left",
         edited(twoRuns, "\"RmsAreaWidth\": 30", "\"RmsAreaWidth\": 0"),
         "runs[1].inherited.RmsAreaWidth: 0 is not what the runs before it leave (30)"},
        {"canvas of another N", edited(sample, "\"canvas\": [257, 257]", "\"canvas\": [100, 100]"),
         "canvas: 100 x 100 is not the map the window draws for 256 points a side (257 x 257)"},
        {"tower box off the grid",
         edited(sample, "\"tower\": [90, 90, 166, 166]", "\"tower\": [90, 90, 257, 166]"),
         "images[0].tower: image 0: "},
        {"image missing", edited(sample, "series/img000.dat", "series/gone000.dat"),
         "Image 0: Cannot open "},
        {"settings refused", edited(sample, "\"IndexStep\": \"1\"", "\"IndexStep\": \"0\""),
         "The step of the image index is 0"},
        {"results of another kind", edited(sample, "\"results.dat\"", "\"notes.txt\""),
         "notes.txt is not a results file"},
    };
    // A good session beside each refused one shows that --check still reports the good one while
    // exiting with 1.
    WriteSession(work_ / "good.json", "series/img000.dat", "good.dat");
    const std::string good = (work_ / "good.json").string();
    const std::string session = (work_ / "refused.json").string();
    // notes.txt exists so that the results-of-another-kind case refuses a real file that is not a
    // results file, and its bytes can be checked afterwards.
    tower::test::WriteFile((work_ / "notes.txt").string(), "kept\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tower::test::WriteFile(session, c.session);
        EXPECT_EQ(run("--check " + good + " " + session), 1);
        EXPECT_EQ(out(), good + ": writes " + (work_ / "good.dat").string() + "\n");
        const std::string checked = err();
        EXPECT_EQ(Lines(checked), 1) << checked;
        EXPECT_TRUE(checked.starts_with("tower-batch: " + session + ": ")) << checked;
        EXPECT_NE(checked.find(c.says), std::string::npos) << checked;

        // The replay refuses it before writing, in the same words.
        EXPECT_EQ(run("-j 1 " + session), 1);
        const std::string replayed = err();
        // The replay's line ends with one more clause after a last "; " that --check leaves out;
        // cutting it and adding back the newline must give exactly the line --check printed.
        const std::size_t left = replayed.rfind("; ");
        ASSERT_NE(left, std::string::npos) << replayed;
        EXPECT_EQ(replayed.substr(0, left) + "\n", checked);
        // Only the files the test itself wrote may be here: no good.dat, no results of the refused
        // session and no temporary.
        EXPECT_EQ(tower::test::FolderEntries(work_),
                  (std::vector<std::string>{"err", "good.json", "notes.txt", "out", "refused.json",
                                            "series", "session.json"}));
        EXPECT_EQ(ReadFile(work_ / "notes.txt"), "kept\n");
    }
}

}  // namespace
