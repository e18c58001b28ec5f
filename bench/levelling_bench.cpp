// Full-grid passes of the levelling and measurement stages beside a baseline
// pass that only sums the grid once (x outer, y inner, one accumulator).
// Compare each time with BM_Baseline at the same N. Data and buffers are made
// once per N and reused across iterations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "core/rounding.h"
#include "levelling/extremes.h"
#include "levelling/paraboloid.h"
#include "levelling/plane_fit.h"
#include "levelling/plane_matrix.h"
#include "levelling/tilt.h"
#include "levelling/weight_masks.h"
#include "measure/footprint.h"
#include "measure/roughness.h"
#include "measure/tower_heights.h"
#include "measure/tower_volume.h"
#include "levelling/reference_levelling.h"

namespace tower {
namespace {

// A tilted bowl with noise and a box-shaped tower, as an image as read.
struct Scene {
    int n;
    double scanSize;
    // The constructor fills tilted and flattened through the real pipeline, so each later stage is
    // timed on the output of the stage before it, not on raw input.
    HeightMatrix image, tilted, flattened;
    WeightMatrix lineWeight, lowAreaWeight, fullWeight;
    PlaneMatrix planeMatrix;
    PlaneCoefficients basePlane;
    ParaboloidCoefficients paraboloid;
    SelectionRectangle tower, top, roughness;

    // scanSize is 20 per pixel at every N, so scanSize / n is always 20.
    explicit Scene(int side) : n(side), scanSize(20.0 * side) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> noise(0, 1);
        // Pixel coordinates are scaled to a 256 grid. At n = 1024, k = 0.25, so pixel 400 maps to
        // u = 100, the edge of the raised box.
        const double k = 256.0 / n;  // the same shape at every N
        image.reset(n);
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                const double u = x * k, v = y * k;
                // The surface is a base of 30, a linear tilt, and a bowl lowest near (120, 140) in
                // scaled units, plus noise in [0, 1) from a fixed seed. The same seed makes every
                // run see identical data.
                double z = 30 + 0.2 * u - 0.1 * v + 0.004 * (u - 120) * (u - 120) +
                           0.006 * (v - 140) * (v - 140) + noise(rng);
                // At n = 256 the box covers pixels 101..159 in both directions and is raised by
                // 40.
                if (u > 100 && u < 160 && v > 100 && v < 160) z += 40;
                image(x, y) = z;
            }
        }
        // Positions are divided by k, so the masks fall on the same part of the surface at every
        // N. For example, 10 / k is 40 at n = 1024.
        BuildLineWeight({10 / k, 60 / k, 190 / k, 240 / k}, n, lineWeight);
        BuildLowAreaWeight(RectangleFromCorners(10 / k, 70 / k, 60 / k, 90 / k),
                           RectangleFromCorners(190 / k, 70 / k, 240 / k, 90 / k), n,
                           lowAreaWeight);
        fullWeight.reset(n, 1);
        // Spans n/8 to 7n/8, that is 32..224 at n = 256, or 3/4 N on a side.
        tower = RectangleFromCorners(n / 8, n / 8, 7 * n / 8, 7 * n / 8);
        // Covers scaled 105..155, inside the raised box that starts above 100.
        top = RectangleFromCorners(105 / k, 105 / k, 155 / k, 155 / k);
        // A quarter-N square starting at n/16, that is 16..80 at n = 256.
        roughness = RectangleFromCorners(n / 16, n / 16, n / 16 + n / 4, n / 16 + n / 4);
        // The steps must run in this order because each one reads the previous output. The tilt
        // fit is subtracted, and SubtractPlane's result drives the lift. The paraboloid is then
        // fitted to the lifted grid, and flattening uses that fit. The base plane is fitted to the
        // flattened grid and expanded into planeMatrix.
        const PlaneCoefficients tilt = FitPlane(image, lineWeight, "tilt plane");
        LiftToNonNegative(tilted, SubtractPlane(image, tilt, tilted));
        paraboloid = FitParaboloid(tilted, lineWeight);
        LowerAndFlatten(tilted, paraboloid, scanSize, flattened);
        basePlane = FitPlane(flattened, lineWeight, "base plane");
        planeMatrix.reset(n);
        BuildPlaneMatrix(basePlane, n, planeMatrix);
    }
};

// Builds each Scene once per N, on the first benchmark that asks for that N, before its timed loop
// starts. operator[] inserts an empty pointer on the first lookup, and that empty pointer is what
// triggers construction. Scenes live until the process ends.
Scene& SceneOf(int n) {
    static std::map<int, std::unique_ptr<Scene>> scenes;
    auto& s = scenes[n];
    if (!s) s = std::make_unique<Scene>(n);
    return *s;
}

// Multiplies in double, so iterations * n * n cannot overflow int at n = 4096, where n * n alone
// is 16,777,216. The result is then cast to int64.
void PerPass(benchmark::State& state) {
    const double n = static_cast<double>(state.range(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * n));
}

void BM_Baseline(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        // Column by column, with x outer, matching the order in which the passes under test walk
        // the grid.
        for (int x = 0; x < s.n; ++x) {
            for (double v : s.image.column(x)) sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    PerPass(state);
}

void BM_FitPlaneLineWeight(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FitPlane(s.image, s.lineWeight, "plane"));
    PerPass(state);
}

void BM_FitPlaneFullWeight(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FitPlane(s.image, s.fullWeight, "plane"));
    PerPass(state);
}

void BM_SubtractPlane(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    // A fixed plane, so this benchmark does not depend on any fit result.
    const PlaneCoefficients p{3, 0.1, -0.2};
    HeightMatrix out(s.n);
    for (auto _ : state) benchmark::DoNotOptimize(SubtractPlane(s.image, p, out));
    PerPass(state);
}

void BM_FindExtremes(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FindExtremes(s.image));
    PerPass(state);
}

void BM_LiftOnePass(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    // Lifts a private copy, so repeated lifting never changes s.tilted, which the paraboloid
    // benchmarks read. The Extremes value is fixed rather than taken from SubtractPlane.
    HeightMatrix g = s.tilted;
    for (auto _ : state) benchmark::DoNotOptimize(LiftToNonNegative(g, Extremes{0, -1}));
    PerPass(state);
}

void BM_FitParaboloidLineWeight(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FitParaboloid(s.tilted, s.lineWeight));
    PerPass(state);
}

void BM_FitParaboloidFullWeight(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FitParaboloid(s.tilted, s.fullWeight));
    PerPass(state);
}

// The plain forms: one running double per sum over every point.
void BM_ReferenceFitPlaneLineWeight(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(reference::FitPlane(s.image, s.lineWeight));
    PerPass(state);
}

void BM_ReferenceFindExtremes(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(reference::FindExtremes(s.image));
    PerPass(state);
}

void BM_ReferenceFitParaboloidLineWeight(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(reference::FitParaboloid(s.tilted, s.lineWeight));
    PerPass(state);
}

// The same flattening as plain separate passes (model, each lowering, slope
// correction, extremes): what the merged passes are checked against.
void BM_FlattenInSeparatePasses(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    // The buffers are made once outside the loop, as BM_LowerAndFlatten does, so neither benchmark
    // times allocation.
    HeightMatrix model(s.n), out(s.n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            reference::FlattenInSeparatePasses(s.tilted, s.paraboloid, s.scanSize, model, out));
    }
    PerPass(state);
}

// Model, lowering passes and slope correction merged; usually two passes.
void BM_LowerAndFlatten(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    HeightMatrix out(s.n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LowerAndFlatten(s.tilted, s.paraboloid, s.scanSize, out));
    }
    PerPass(state);
}

void BM_PlaneMatrix(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    PlaneMatrix out(s.n);
    for (auto _ : state) {
        BuildPlaneMatrix(s.basePlane, s.n, out);
        // BuildPlaneMatrix returns nothing, so ClobberMemory makes its writes to out count as
        // observable and keeps them from being dropped.
        benchmark::ClobberMemory();
    }
    PerPass(state);
}

// Over a rectangle of 3/4 N by 3/4 N.
void BM_TowerVolume(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(TowerVolume(s.flattened, s.planeMatrix, s.tower, 1.5));
    }
    PerPass(state);
}

// Over a rectangle of 3/4 N by 3/4 N: a plane fit and two sums there, and a
// plane fit over the whole low-area weight.
void BM_TowerHeights(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TowerHeights(s.flattened, s.planeMatrix, s.lowAreaWeight, s.tower));
    }
    PerPass(state);
}

void BM_Footprint(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    // The corners are computed once, outside the timed loop.
    const CornerPair pair = CornersOf(s.tower);
    for (auto _ : state) {
        // 40 and 1.5 take the places where BM_PerImage passes h.aboveBase and the pixel size.
        benchmark::DoNotOptimize(MeasureFootprint(s.flattened, s.planeMatrix, 40, pair, 1.5));
    }
    PerPass(state);
}

// Over a quarter N by quarter N area.
void BM_RmsRoughness(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(RmsRoughness(s.flattened, s.roughness));
    PerPass(state);
}

// Everything computed for one image after it is read, into reused buffers.
void BM_PerImage(benchmark::State& state) {
    Scene& s = SceneOf(static_cast<int>(state.range(0)));
    const int n = s.n;
    const double k = 256.0 / n;
    HeightMatrix tilted(n), flattened(n);
    WeightMatrix lineWeight(n), lowAreaWeight(n);
    PlaneMatrix planeMatrix(n);
    for (auto _ : state) {
        // The masks are rebuilt on every iteration, so their cost is part of each image.
        BuildLineWeight({10 / k, 60 / k, 190 / k, 240 / k}, n, lineWeight);
        BuildLowAreaWeight(RectangleFromCorners(10 / k, 70 / k, 60 / k, 90 / k),
                           RectangleFromCorners(190 / k, 70 / k, 240 / k, 90 / k), n,
                           lowAreaWeight);
        // Follows the same chain as the Scene constructor, but into local buffers, and adds the
        // tilt angles and all the measurements.
        const PlaneCoefficients tilt = FitPlane(s.image, lineWeight, "tilt plane");
        benchmark::DoNotOptimize(TiltAnglesOf(tilt, n, s.scanSize));
        LiftToNonNegative(tilted, SubtractPlane(s.image, tilt, tilted));
        const ParaboloidCoefficients p = FitParaboloid(tilted, lineWeight);
        LowerAndFlatten(tilted, p, s.scanSize, flattened);
        const PlaneCoefficients base = FitPlane(flattened, lineWeight, "base plane");
        BuildPlaneMatrix(base, n, planeMatrix);
        // Always 20, since scanSize is 20 * n.
        const double pixel = s.scanSize / n;
        benchmark::DoNotOptimize(TowerVolume(flattened, planeMatrix, s.tower, pixel));
        // Measured over s.top here, unlike BM_TowerHeights, which uses s.tower. TowerHeights must
        // run before MeasureFootprint, because h.aboveBase is one of MeasureFootprint's inputs.
        const TowerHeightValues h = TowerHeights(flattened, planeMatrix, lowAreaWeight, s.top);
        benchmark::DoNotOptimize(RmsRoughness(flattened, s.roughness));
        benchmark::DoNotOptimize(
            MeasureFootprint(flattened, planeMatrix, h.aboveBase, CornersOf(s.tower), pixel));
    }
    PerPass(state);
}

// Each benchmark runs at N = 256, 1024 and 4096. A Scene for each N stays cached across all the
// benchmarks.
#define TOWER_SIZES ->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Baseline) TOWER_SIZES;
BENCHMARK(BM_FitPlaneLineWeight) TOWER_SIZES;
BENCHMARK(BM_FitPlaneFullWeight) TOWER_SIZES;
BENCHMARK(BM_SubtractPlane) TOWER_SIZES;
BENCHMARK(BM_FindExtremes) TOWER_SIZES;
BENCHMARK(BM_LiftOnePass) TOWER_SIZES;
BENCHMARK(BM_FitParaboloidLineWeight) TOWER_SIZES;
BENCHMARK(BM_FitParaboloidFullWeight) TOWER_SIZES;
BENCHMARK(BM_ReferenceFitPlaneLineWeight) TOWER_SIZES;
BENCHMARK(BM_ReferenceFindExtremes) TOWER_SIZES;
BENCHMARK(BM_ReferenceFitParaboloidLineWeight) TOWER_SIZES;
BENCHMARK(BM_FlattenInSeparatePasses) TOWER_SIZES;
BENCHMARK(BM_LowerAndFlatten) TOWER_SIZES;
BENCHMARK(BM_PlaneMatrix) TOWER_SIZES;
BENCHMARK(BM_TowerVolume) TOWER_SIZES;
BENCHMARK(BM_TowerHeights) TOWER_SIZES;
BENCHMARK(BM_Footprint) TOWER_SIZES;
BENCHMARK(BM_RmsRoughness) TOWER_SIZES;
BENCHMARK(BM_PerImage) TOWER_SIZES;

}  // namespace
}  // namespace tower

BENCHMARK_MAIN();
