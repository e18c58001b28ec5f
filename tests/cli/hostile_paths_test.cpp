// tower-batch against hostile paths: every refused case ends with exit status
// 1 and a one-line message naming the path, at once (nothing waits on a
// FIFO), and no file that existed before the run has changed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "io/session_file.h"
#include "support/temp_folder.h"
#include "testdata/sample_series.h"

namespace {

namespace fs = std::filesystem;

using tower::test::ReadFile;
using tower::test::WriteFile;

// What a folder holds: per path its type, permission bits and, for regular
// files, the bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& folder) {
    Snapshot shot;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) what += ":" + ReadFile(e.path());
        shot[e.path().string()] = what;
    }
    return shot;
}

class HostilePaths : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(work_ / "series");
        tower::WriteSampleSeries((work_ / "series").string(), "img", ".dat",
                                 tower::SampleSeriesOptions{});
        WriteFile(session_(), sample_);
        // Rows of an earlier run that a refused run must keep.
        ASSERT_EQ(run(session_()), 0) << err();
    }

    std::string session_() const { return (work_ / "session.json").string(); }
    // The sample session with `from` (which it must hold) replaced by `to`.
    std::string edited(const std::string& from, const std::string& to) const {
        std::string text = sample_;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    int run(const std::string& args) {
        const std::string command = "timeout 20 " + std::string(TOWER_BINARY_DIR) +
                                    "/src/cli/tower-batch " + args + " >" +
                                    (work_ / ".out").string() + " 2>" + (work_ / ".err").string();
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return ReadFile((work_ / ".err").string()); }

    // Runs `args` after `make` has set the scene and checks the refusal.
    void expectRefused(const std::function<void()>& make, const std::string& args,
                       const std::string& says) {
        make();
        const Snapshot before = Take(work_ / "series");
        const std::string results = ReadFile((work_ / "results.dat").string());
        const std::string session = ReadFile(session_());
        EXPECT_EQ(run(args), 1);
        const std::string message = err();
        EXPECT_TRUE(message.starts_with("tower-batch: ")) << message;
        EXPECT_NE(message.find(says), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(Take(work_ / "series"), before);
        EXPECT_EQ(ReadFile((work_ / "results.dat").string()), results);
        EXPECT_EQ(ReadFile(session_()), session);
    }

    tower::test::TempFolder folder_;
    fs::path work_ = folder_.path();
    const std::string sample_ =
        ReadFile(fs::path(TOWER_SOURCE_DIR) / "samples/sample-session.json");
};

TEST_F(HostilePaths, ResultsTargetsThatAreNoRegularWritableFile) {
    const fs::path target = work_ / "series" / "target";
    const struct {
        const char* name;
        std::function<void()> make;
        std::string says;
    } cases[] = {
        {"link to a device", [&] { fs::create_symlink("/dev/null", target); },
         target.string() + " is not a regular file (it is a character device)"},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0); },
         target.string() + " is not a regular file (it is a FIFO)"},
        {"folder", [&] { fs::create_directory(target); },
         target.string() + " is not a regular file (it is a folder)"},
        {"read-only file",
         [&] {
             WriteFile(target.string(), "kept\r\n");
             fs::permissions(target, fs::perms(0444));
         },
         target.string() + " is read-only"},
        {"empty name", [] {}, "name is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) == "empty name" ? "''" : target.string();
        expectRefused(c.make, session_() + " --results " + path, c.says);
        fs::remove_all(target);
    }
}

TEST_F(HostilePaths, SessionsThatAreNoRegularFileOrTooLarge) {
    const fs::path odd = work_ / "series" / "odd.json";
    const struct {
        const char* name;
        std::function<void()> make;
        std::string path;
        std::string says;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(odd.c_str(), 0666), 0); }, odd.string(),
         "(it is a FIFO)"},
        {"folder", [&] { fs::create_directory(odd); }, odd.string(), "(it is a folder)"},
        {"endless device", [] {}, "/dev/zero", "/dev/zero is not a regular file"},
        {"too large",
         [&] {
             WriteFile(odd.string(), "{");
             fs::resize_file(odd, tower::kMaxSessionFileSize + 1);  // sparse
         },
         odd.string(),
         "holds " + std::to_string(tower::kMaxSessionFileSize + 1) + " bytes, more than the " +
             std::to_string(tower::kMaxSessionFileSize)},
        {"missing", [] {}, odd.string(), "Cannot open " + odd.string() + ": No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.make, c.path + " --results " + (work_ / "results.dat").string(), c.says);
        fs::remove_all(odd);
    }
}

// Sessions that cannot be replayed as they stand are refused naming the
// field, and so are results files that are one of the run's inputs, before
// the results file is touched; a first image that cannot be read, too.
TEST_F(HostilePaths, SessionsAndRunsRefusedBeforeTheResultsFile) {
    const std::string results = (work_ / "results.dat").string();
    // The two-run session of the replay tests with `from` replaced by `to`.
    auto twoRuns = [](const std::string& from, const std::string& to) {
        std::string text = ReadFile(fs::path(TOWER_SOURCE_DIR) / "tests/replay/two-runs/session.json");
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const struct {
        const char* name;
        std::string session;
        std::string args;  // after the session
        std::string says;
    } cases[] = {
        {"corner of no name", edited("\"Top Left\"", "\"top right\""), "",
         "image 0.corner: \"top right\" is none of"},
        {"corner with a control character", edited("\"Top Left\"", "\"Top\\rLeft\""), "",
         "\"Top\\rLeft\" is none of"},
        {"key given twice", edited("\"skip\": false,", "\"skip\": false, \"skip\": true,"), "",
         "the key \"skip\" appears twice"},
        {"index the range never reaches", edited("\"index\": 2", "\"index\": 7"), "",
         "images[2].index: image 7 stands where the run reaches image 2"},
        {"range with no image", edited("\"IndexStart\": \"000\"", "\"IndexStart\": \"003\""),
         "", "settings.IndexEnd: the range 003 to 002 in steps of 1 holds no image"},
        {"results named empty", edited("\"results.dat\"", "\"\""), "",
         "results: the results file name is empty"},
        {"results is an image", edited("\"results.dat\"", "\"series/img001.dat\""), "",
         "img001.dat is not a results file (it is an ASCII export)"},
        {"results is the session", sample_, "--results " + session_(),
         "session.json is not a results file (it is a session file)"},
        {"first image missing", edited("img000.dat", "gone000.dat"), "--results " + results,
         "Image 0: Cannot open"},
        // A misspelt field would pass as absent and change the rows without a word.
        {"misspelt answer", edited("\"skip\": false,", "\"Skip\": true,"), "",
         "image 0: the field \"Skip\" is unknown; did you mean \"skip\"?"},
        {"misspelt switch", edited("\"SaveTiltedData\"", "\"SaveTiltedDta\""), "",
         "settings: the field \"SaveTiltedDta\" is unknown; did you mean \"SaveTiltedData\"?"},
        {"misspelt top field", edited("\"results\":", "\"result\":"), "--results " + results,
         "the file: the field \"result\" is unknown; did you mean \"results\"?"},
        {"field of no kind", edited("\"skip\": false,", "\"skip\": false, \"volume\": 3,"), "",
         "image 0: the field \"volume\" is unknown"},
        {"misspelt inherited", twoRuns("\"inherited\"", "\"inherted\""), "--results " + results,
         "runs[0]: the field \"inherted\" is unknown; did you mean \"inherited\"?"},
        {"misspelt end", twoRuns("\"end\"", "\"End\""), "--results " + results,
         "runs[0]: the field \"End\" is unknown; did you mean \"end\"?"},
        // What no window records would replay with other numbers.
        {"line pressed above the map",
         edited("\"lines\": [20, 70, 186, 236]", "\"lines\": [20, -5, 186, 236]"), "",
         "images[0].lines: image 0: reference line 2 of 4 is pressed at row -5, off the 257 x "
         "257 map"},
        {"canvas of another N", edited("\"canvas\": [257, 257]", "\"canvas\": [100, 100]"), "",
         "canvas: 100 x 100 is not the map the window draws for 256 points a side"},
        {"inherited other than left", twoRuns("\"RmsAreaWidth\": 30", "\"RmsAreaWidth\": 0"),
         "--results " + results,
         "runs[1].inherited.RmsAreaWidth: 0 is not what the runs before it leave (30)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused([&] { WriteFile(session_(), c.session); }, session_() + " " + c.args,
                      c.says);
    }
}

// Two runs on one results file at a time: the second is refused at once,
// naming the file, and the first one's rows stay whole.
TEST_F(HostilePaths, SecondRunOnALockedResultsFileIsRefused) {
    const std::string results = (work_ / "results.dat").string();
    const std::string before = ReadFile(results);
    // A run holding the lock: flock(1) keeps it while its command runs.
    const std::string holder = "flock -x " + results + " sleep 3 &";
    ASSERT_EQ(std::system(holder.c_str()), 0);
    ::usleep(300 * 1000);
    EXPECT_EQ(run(session_()), 1);
    EXPECT_NE(err().find(results + " is in use by another run"), std::string::npos) << err();
    EXPECT_EQ(ReadFile(results), before);
}

}  // namespace
