// A replay that cannot have the memory its images need says so in words,
// before it reads an image when it can tell, and leaves the old results file
// as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "app/batch_run.h"
#include "app/replay_host.h"
#include "io/results_file.h"
#include "io/session_file.h"
#include "support/temp_folder.h"
#include "testdata/sample_series.h"

namespace tower {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The sample series and its session, over an existing results file.
struct SampleReplay {
    test::TempFolder dir;
    std::string sessionPath = dir.file("session.json");
    std::string results = dir.file("results.dat");
    std::string old = std::string(kResultsHeader) + "\r\n 7 ,, 1 ,\r\n";
    Session session;

    SampleReplay() {
        fs::create_directories(dir.file("series"));
        WriteSampleSeries(dir.file("series"), "img", ".dat", SampleSeriesOptions{});
        fs::copy_file(fs::path(TOWER_SOURCE_DIR) / "tests/replay/sample/session.json", sessionPath);
        session = ReadSession(sessionPath);
        test::WriteFile(results, old);
    }
};

TEST(ReplayMemory, RefusedBeforeReadingWhenTheImagesCannotFitUnderTheLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit";
#endif
    SampleReplay replay;
    // Read as 8192 x 8192 images: gigabytes, far beyond the child's limit.
    replay.session.runs[0].settings.text.ImageResolution = "8192";
    replay.session.runs[0].canvas = {8193, 8193};
    const std::string said = replay.dir.file("said.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        unsigned long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%lu", &pages) != 1) ::_exit(2);
        std::fclose(statm);
        limit.rlim_cur = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
        const ReplayResult result = ReplaySession(replay.session, replay.sessionPath, std::nullopt);
        std::ofstream(said) << result.outcome.message;
        ::_exit(result.outcome.end == RunEnd::Failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_THAT(
        ReadFile(said),
        AllOf(StartsWith("not enough memory for a 8192 x 8192 image: it needs about 1.5 GiB"),
              EndsWith(replay.results + " was left as it was")));
    EXPECT_EQ(ReadFile(replay.results), replay.old);
}

// Memory that still runs out during an image is told in the same words,
// with the image.
TEST(ReplayMemory, RunningOutDuringAnImageNamesTheImageAndTheNeed) {
    SampleReplay replay;
    ReplayDrawing drawing;
    drawing.onImageDrawn = [](double index) {
        if (index == 1) throw std::bad_alloc();
    };
    const ReplayResult result =
        ReplaySession(replay.session, replay.sessionPath, std::nullopt, drawing);
    EXPECT_EQ(result.outcome.end, RunEnd::Failed);
    EXPECT_THAT(
        result.outcome.message,
        AllOf(StartsWith("Image 1: not enough memory for a 256 x 256 image: it needs about "),
              EndsWith(replay.results + " was left as it was")));
    EXPECT_EQ(ReadFile(replay.results), replay.old);
}

}  // namespace
}  // namespace tower
