// A headless replay of a 100-image series of N = 256 against reading the same
// 100 files alone. The replay should take less than three times the reading.

#include <benchmark/benchmark.h>

#include <filesystem>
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

// The series and a session for it, made once per build folder.
struct Series {
    fs::path dir = fs::path(TOWER_BINARY_DIR) / "bench-replay";
    tower::Session session = tower::SampleSeriesSession(kImages, "results.dat");

    Series() {
        tower::SampleSeriesOptions options;
        options.count = kImages;
        fs::create_directories(dir);
        if (!fs::exists(dir / ("img" + tower::ImageIndexText(kImages - 1) + ".dat")))
            tower::WriteSampleSeries(dir.string(), "img", ".dat", options);
    }
};

const Series& TheSeries() {
    static const Series series;
    return series;
}

void BM_ReadSeries(benchmark::State& state) {
    const Series& series = TheSeries();
    tower::HeightMatrix heights;
    for (auto _ : state) {
        tower::ReaderCarry carry;
        for (int i = 0; i < kImages; ++i) {
            const auto info =
                tower::ReadImage(tower::ImageFileName((series.dir / "img").string(), i, ".dat"),
                                 256, tower::HeaderLayout::PicoScan419, carry, heights);
            benchmark::DoNotOptimize(info);
        }
    }
}
BENCHMARK(BM_ReadSeries)->Unit(benchmark::kMillisecond);

// draw = 0: what tower-batch does without --out-dir; 1: every drawing the
// window would make, onto a canvas that keeps nothing.
void BM_ReplaySeries(benchmark::State& state) {
    const Series& series = TheSeries();
    tower::ReplayDrawing drawing;
    drawing.draw = state.range(0) != 0;
    for (auto _ : state) {
        const auto result = tower::ReplaySession(
            series.session, (series.dir / "session.json").string(), std::nullopt, drawing);
        if (result.outcome.end != tower::RunEnd::Completed) {
            state.SkipWithError(result.outcome.message.c_str());
            break;
        }
    }
}
BENCHMARK(BM_ReplaySeries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
