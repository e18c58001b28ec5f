// The computing side of the height-map drawings: sampling, colour map and
// colour scale, with a canvas that only counts calls. Real painting is
// measured with the window's canvas.
#include <benchmark/benchmark.h>

#include "core/event_pump.h"
#include "display/height_map.h"

namespace {

using namespace tower;

// Reports a fixed 257 by 257 size. The colour calls add a channel value to calls rather than one,
// so the total depends on the colours the drawing computes. Passing calls to DoNotOptimize then
// keeps that colour work from being dropped.
class CountingCanvas final : public Canvas {
public:
    double width() const override { return 257; }
    double height() const override { return 257; }
    void clear() override { ++calls; }
    void setLineWidth(double) override { ++calls; }
    void setFillColour(Rgb colour) override { calls += colour.r; }
    void fillCircle(double, double, double, Rgb colour) override { calls += colour.g; }
    void line(double, double, double, double, Rgb colour) override { calls += colour.b; }
    void point(double, double, Rgb colour) override { calls += colour.r; }
    long long calls = 0;
};

class NullLabel final : public TextLabel {
public:
    void setText(std::string_view) override {}
};

// The view is built from the members declared above it. Members are initialised in declaration
// order, so those members must stay declared before view.
struct Targets {
    CountingCanvas map, bar;
    NullLabel maxLabel, minLabel;
    NoEvents events;
    HeightMapView view{map, bar, maxLabel, minLabel, events};
};

// Height (x*7 + y*3) % 300 - 20 lies in -20..279. For example, (0,0) gives -20 and (40,0) gives
// 280 - 20 = 260. The range fits inside the 280 / -20 limits the benchmarks pass.
HeightMatrix Ramp(int n) {
    HeightMatrix m(n);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) m(x, y) = (x * 7 + y * 3) % 300 - 20;
    return m;
}

void BM_PlotHeightMap(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const HeightMatrix m = Ramp(n);
    Targets t;
    for (auto _ : state) PlotHeightMap(t.view, m, n, 280, -20);
    benchmark::DoNotOptimize(t.map.calls);
    // Counts ceil(n/3) squared items per iteration. For n = 256 that is 86 * 86 = 7396.
    state.SetItemsProcessed(state.iterations() * ((n + 2) / 3) * ((n + 2) / 3));
}
BENCHMARK(BM_PlotHeightMap)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_ReplotHeightMap(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const HeightMatrix f = Ramp(n);
    const PlaneMatrix p(n, 100);
    Targets t;
    for (auto _ : state) ReplotHeightMap(t.view, f, p, n, 280, -20);
    benchmark::DoNotOptimize(t.map.calls);
    // Counts ceil(n/2) squared items per iteration. For n = 256 that is 128 * 128 = 16384.
    state.SetItemsProcessed(state.iterations() * ((n + 1) / 2) * ((n + 1) / 2));
}
BENCHMARK(BM_ReplotHeightMap)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The colour scale alone: one row per pixel of the bar, whatever the grid.
void BM_DrawContrastBar(benchmark::State& state) {
    Targets t;
    // Draws the bar only, so the time does not depend on any grid size.
    for (auto _ : state) DrawContrastBar(t.view, 280.25, -20);
    benchmark::DoNotOptimize(t.bar.calls);
}
BENCHMARK(BM_DrawContrastBar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
