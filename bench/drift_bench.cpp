// The shift between two consecutive images of the showcase series (the
// window measures it on every image before offering the previous one's
// selections): the first pair of a size (plans and buffers made) and every
// later pair.

#include <benchmark/benchmark.h>

#include "drift/image_shift.h"
#include "testdata/sample_series.h"

namespace {

tower::HeightMatrix Image(int n, int index) {
    tower::SampleSeriesOptions options;
    options.profile = tower::SampleProfile::Showcase;
    options.n = n;
    const std::vector<uint16_t> raw = tower::SampleRawValues(options, index);
    tower::HeightMatrix heights(n);
    // File order is x fastest.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) heights(x, y) = raw[static_cast<std::size_t>(y) * n + x];
    return heights;
}

void FirstPair(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const tower::HeightMatrix a = Image(n, 0), b = Image(n, 1);
    for (auto _ : state) {
        tower::ShiftMeter meter;
        benchmark::DoNotOptimize(meter.measure(a, b));
    }
}
BENCHMARK(FirstPair)->Arg(1024)->Unit(benchmark::kMillisecond);

void LaterPair(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const tower::HeightMatrix a = Image(n, 0), b = Image(n, 1);
    tower::ShiftMeter meter;
    meter.measure(a, b);
    for (auto _ : state) benchmark::DoNotOptimize(meter.measure(a, b));
}
BENCHMARK(LaterPair)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
