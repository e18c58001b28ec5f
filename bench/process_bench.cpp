// Whole programs as a user starts them, each against what it is compared
// with. Both sides run alternately in every iteration, so both see the same
// machine load; the counter "ratio" is ours over theirs.
//   version:   tower-batch --version    against a C++ program printing one line
//   one image: tower-batch on a one-image session, N = 256, against the same
//              read, plane and paraboloid fits and subtractions, RMS and volume
//              done through Gwyddion's library (when it was found)
//   sessions:  tower-batch -j 2 on four sessions of eight images against the
//              four replayed one after another
//   memory:    the peak resident size of tower-batch on a one-image session,
//              N = 4096 and 8192, against the bytes of the grids the work
//              needs (see BM_PeakMemory)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/session_file.h"
#include "testdata/sample_series.h"
#include "testdata/sample_session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kTowerBatch = TOWER_BINARY_DIR "/src/cli/tower-batch";

// What one run of a program took: wall-clock seconds, and the processor
// seconds (user and system) of the program and of the children it waited for.
// Also the program's peak resident size in bytes.
struct Took {
    double wall = 0, cpu = 0;
    double peakBytes = 0;
    Took& operator+=(const Took& o) {
        wall += o.wall;
        cpu += o.cpu;
        peakBytes = std::max(peakBytes, o.peakBytes);
        return *this;
    }
};

// Runs the program to its end with its output thrown away. A failing program
// is an error.
Took Run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (error != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + command[0]);
    }
    auto seconds = [](const timeval& t) { return t.tv_sec + 1e-6 * t.tv_usec; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime), 1024.0 * usage.ru_maxrss};
}

// A series of eight images of N = 256 and sessions over it, made once per
// build folder: one.json replays image 0, s1 ... s4.json all eight.
struct Archive {
    fs::path dir = fs::path(TOWER_BINARY_DIR) / "bench-process";

    Archive() {
        tower::SampleSeriesOptions options;
        options.count = 8;
        fs::create_directories(dir);
        if (!fs::exists(dir / "img007.dat"))
            tower::WriteSampleSeries(dir.string(), "img", ".dat", options);
        write("one", 1);
        for (const char* name : {"s1", "s2", "s3", "s4"}) write(name, 8);
    }
    std::string session(const std::string& name) const { return (dir / (name + ".json")).string(); }

private:
    void write(const std::string& name, int images) const {
        tower::WriteSession(session(name), tower::SampleSeriesSession(images, name + ".dat"));
    }
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

const Archive& TheArchive() {
    static const Archive archive;
    return archive;
}

// Runs `ours` and `theirs` alternately and reports their mean wall-clock
// times and the ratio ours / theirs: "ratio" of the total times,
// "median_pair_ratio" the median of the ratios of the pairs run one after the
// other (a pair that a burst of load from elsewhere hit does not move it),
// "cpu_ratio" that of processor time (which a busy machine disturbs less).
template <typename Ours, typename Theirs>
void Compare(benchmark::State& state, Ours ours, Theirs theirs) {
    Took sumOurs, sumTheirs;
    std::vector<double> pairRatios;
    try {
        for (auto _ : state) {
            const Took o = ours();
            const Took t = theirs();
            sumOurs += o;
            sumTheirs += t;
            pairRatios.push_back(o.wall / t.wall);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * sumOurs.wall / n;
    state.counters["theirs_ms"] = 1e3 * sumTheirs.wall / n;
    state.counters["ratio"] = sumOurs.wall / sumTheirs.wall;
    state.counters["median_pair_ratio"] = Median(pairRatios);
    state.counters["cpu_ratio"] = sumOurs.cpu / sumTheirs.cpu;
}

void BM_VersionAgainstOneLine(benchmark::State& state) {
    Compare(
        state,
        [] {
            return Run({kTowerBatch, "--version"});
        },
        [] { return Run({TOWER_ONE_LINE}); });
}
BENCHMARK(BM_VersionAgainstOneLine)->UseRealTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_OneImageAgainstGwyddion(benchmark::State& state) {
#ifdef TOWER_GWYDDION_LEVELLING
    const Archive& archive = TheArchive();
    const std::string image = (archive.dir / "img000.dat").string();
    Compare(
        state,
        [&] {
            return Run({kTowerBatch, archive.session("one")});
        },
        [&] {
            return Run({TOWER_GWYDDION_LEVELLING, image, "256"});
        });
#else
    state.SkipWithError("built without Gwyddion's library (libgwyddion20-dev, libglib2.0-dev)");
#endif
}
BENCHMARK(BM_OneImageAgainstGwyddion)->UseRealTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_FourSessionsTwoJobsAgainstOneByOne(benchmark::State& state) {
    const Archive& archive = TheArchive();
    std::vector<std::string> sessions;
    for (const char* name : {"s1", "s2", "s3", "s4"}) sessions.push_back(archive.session(name));
    std::vector<std::string> together = {kTowerBatch, "-j", "2"};
    together.insert(together.end(), sessions.begin(), sessions.end());
    Compare(
        state, [&] { return Run(together); },
        [&] {
            Took took;
            for (const std::string& session : sessions) took += Run({kTowerBatch, session});
            return took;
        });
}
BENCHMARK(BM_FourSessionsTwoJobsAgainstOneByOne)
    ->UseRealTime()
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

// A one-image series of side N and its session, made once per build folder.
std::string LargeImageSession(int n) {
    const fs::path dir = fs::path(TOWER_BINARY_DIR) / ("bench-memory-" + std::to_string(n));
    fs::create_directories(dir);
    if (!fs::exists(dir / "img000.dat")) {
        tower::SampleSeriesOptions options;
        options.n = n;
        options.count = 1;
        tower::WriteSampleSeries(dir.string(), "img", ".dat", options);
    }
    const std::string session = (dir / "one.json").string();
    tower::WriteSession(session, tower::SampleSeriesSession(1, "one.dat", n));
    return session;
}

// The grids the work of one image needs: the grid as read, the tilted and
// the flattened grid (doubles) and the two weight masks (16-bit integers).
// "ratio" is tower-batch's peak resident size over those bytes, "peak_mib"
// that peak in MiB. Goals: ratio at most 1.25 at N = 4096, a peak within
// 1.6 GB at N = 8192.
void BM_PeakMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const double needed = static_cast<double>(n) * n * (3 * sizeof(double) + 2 * sizeof(int16_t));
    Took took;
    try {
        const std::string session = LargeImageSession(n);
        for (auto _ : state) took += Run({kTowerBatch, session});
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["peak_mib"] = took.peakBytes / (1 << 20);
    state.counters["needed_mib"] = needed / (1 << 20);
    state.counters["ratio"] = took.peakBytes / needed;
}
BENCHMARK(BM_PeakMemory)
    ->Arg(4096)
    ->Arg(8192)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
