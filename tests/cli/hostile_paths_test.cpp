// tower-batch against hostile paths: every refused case ends with exit status
// 1 and a one-line message naming the path, at once (nothing waits on a
// FIFO), and no file that existed before the run has changed.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "io/sample_series.h"
#include "io/test_files.h"

namespace {

namespace fs = std::filesystem;

using tower::test_files::ReadText;

// What a folder holds: per path its type, permission bits and, for regular
// files, the bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& folder) {
    Snapshot shot;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) what += ":" + ReadText(e.path().string());
        shot[e.path().string()] = what;
    }
    return shot;
}

class HostilePaths : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = fs::temp_directory_path() /
                ("tower_hostile_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(work_);
        fs::create_directories(work_ / "series");
        tower::SampleSeriesOptions options;
        options.count = 2;
        tower::WriteSampleSeries((work_ / "series").string(), "img", ".dat", options);
        std::string session = ReadText(TOWER_SOURCE_DIR "/samples/sample-session.json");
        session.replace(session.find("\"IndexEnd\": \"002\""), 17, "\"IndexEnd\": \"001\"");
        tower::test_files::WriteText((work_ / "session.json").string(), session);
        // Rows of an earlier run that a refused run must keep.
        ASSERT_EQ(run(session_()), 0) << err();
    }
    void TearDown() override { fs::remove_all(work_); }

    std::string session_() const { return (work_ / "session.json").string(); }

    int run(const std::string& args) {
        const std::string command = "timeout 20 " + std::string(TOWER_BINARY_DIR) +
                                    "/src/cli/tower-batch " + args + " >" +
                                    (work_ / ".out").string() + " 2>" + (work_ / ".err").string();
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return ReadText((work_ / ".err").string()); }

    // Runs `args` after `make` has set the scene and checks the refusal.
    void expectRefused(const std::function<void()>& make, const std::string& args,
                       const std::string& says) {
        make();
        const Snapshot before = Take(work_ / "series");
        const std::string results = ReadText((work_ / "results.dat").string());
        const std::string session = ReadText(session_());
        EXPECT_EQ(run(args), 1);
        const std::string message = err();
        EXPECT_TRUE(message.starts_with("tower-batch: ")) << message;
        EXPECT_NE(message.find(says), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(Take(work_ / "series"), before);
        EXPECT_EQ(ReadText((work_ / "results.dat").string()), results);
        EXPECT_EQ(ReadText(session_()), session);
    }

    fs::path work_;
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
             tower::test_files::WriteText(target.string(), "kept\r\n");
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
             tower::test_files::WriteText(odd.string(), "{");
             fs::resize_file(odd, (64u << 20) + 1);  // sparse
         },
         odd.string(), "holds 67108865 bytes, more than the 67108864"},
        {"missing", [] {}, odd.string(), "Cannot open " + odd.string() + ": No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.make, c.path + " --results " + (work_ / "results.dat").string(), c.says);
        fs::remove_all(odd);
    }
}

}  // namespace
