// A headless replay of a 100-image series of N = 256 against reading the same
// 100 files alone, and (BM_ReplayAgainstRead) the replay's processor time over
// the reading's at N = 256 and 2048, both run alternately: the goal is a ratio
// of at most 1.5.

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/replay_host.h"
#include "core/number_text.h"
#include "io/image_reader.h"
#include "io/session_file.h"
#include "testdata/sample_series.h"
#include "testdata/sample_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kImages = 100;

// A series of side N and a session for it, made once per build folder.
struct Series {
    int n;
    int images;
    fs::path dir;
    tower::Session session;
    // The memory of both sides, kept from iteration to iteration: its first
    // touch is paid once per process, by both alike (a warm-up run of each
    // before any is timed), and the ratio compares the work of an image.
    mutable tower::HeightMatrix readGrid;
    mutable tower::RunGrids grids;

    Series(int side, int count)
        : n(side),
          images(count),
          dir(fs::path(TOWER_BINARY_DIR) /
              (side == 256 ? std::string("bench-replay") : "bench-replay-" + std::to_string(side))),
          session(tower::SampleSeriesSession(count, "results.dat", side)) {
        tower::SampleSeriesOptions options;
        options.n = side;
        options.count = count;
        fs::create_directories(dir);
        if (!fs::exists(dir / ("img" + tower::ImageIndexText(count - 1) + ".dat")))
            tower::WriteSampleSeries(dir.string(), "img", ".dat", options);
        read();
        replay(tower::ReplayDrawing{});
    }

    void read() const {
        tower::ReaderCarry carry;
        for (int i = 0; i < images; ++i) {
            const auto info =
                tower::ReadImage(tower::ImageFileName((dir / "img").string(), i, ".dat"), n,
                                 tower::HeaderLayout::PicoScan419, carry, readGrid);
            benchmark::DoNotOptimize(info);
        }
    }

    tower::ReplayResult replay(const tower::ReplayDrawing& drawing) const {
        return tower::ReplaySession(session, (dir / "session.json").string(), std::nullopt, drawing,
                                    &grids);
    }
};

const Series& TheSeries() {
    static const Series series(256, kImages);
    return series;
}

void BM_ReadSeries(benchmark::State& state) {
    const Series& series = TheSeries();
    for (auto _ : state) series.read();
}
BENCHMARK(BM_ReadSeries)->Unit(benchmark::kMillisecond);

// draw = 0: what tower-batch does without --out-dir; 1: every drawing the
// window would make, onto a canvas that keeps nothing.
void BM_ReplaySeries(benchmark::State& state) {
    const Series& series = TheSeries();
    tower::ReplayDrawing drawing;
    drawing.draw = state.range(0) != 0;
    for (auto _ : state) {
        const auto result = series.replay(drawing);
        if (result.outcome.end != tower::RunEnd::Completed) {
            state.SkipWithError(result.outcome.message.c_str());
            break;
        }
    }
}
BENCHMARK(BM_ReplaySeries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The replay without drawing against reading the same files, alternately in
// every iteration; "ratio" is the replay's processor time over the reading's.
// N = 256 over the 100-image series, N = 2048 over four images.
void BM_ReplayAgainstRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    static std::map<int, std::unique_ptr<Series>> made;
    auto& series = made[n];
    if (!series) series = std::make_unique<Series>(n, n == 256 ? kImages : 4);
    double reading = 0, replaying = 0;
    for (auto _ : state) {
        const double start = ProcessSeconds();
        series->read();
        const double read = ProcessSeconds();
        const auto result = series->replay(tower::ReplayDrawing{});
        replaying += ProcessSeconds() - read;
        reading += read - start;
        if (result.outcome.end != tower::RunEnd::Completed) {
            state.SkipWithError(result.outcome.message.c_str());
            return;
        }
    }
    state.counters["read_ms"] = 1e3 * reading / static_cast<double>(state.iterations());
    state.counters["replay_ms"] = 1e3 * replaying / static_cast<double>(state.iterations());
    state.counters["ratio"] = replaying / reading;
}
BENCHMARK(BM_ReplayAgainstRead)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
