// Drawing a height map and its colour scale onto the canvases the window
// shows: the raster alone, and the window's map widget (raster plus repaint
// scheduling). Targets: N = 256 under 16 ms, N = 1024 under 100 ms. And what
// clearing the upper vector state buys when control comes back from Qt.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>

#include "core/event_pump.h"
#include "core/grid.h"
#include "display/height_map.h"
#include "gui/canvas_widget.h"
#include "gui/map_widget.h"
#include "gui/raster_canvas.h"
#include "gui/stored_text_label.h"
#include "gui/vector_state.h"
#include "levelling/plane_fit.h"
#include "levelling/tilt.h"

namespace {

// A bowl with a raised square, heights 0 .. about 300.
tower::HeightMatrix Surface(int n) {
    tower::HeightMatrix m(n, n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const double u = (x - n / 2.0) / n, v = (y - n / 2.0) / n;
            const bool tower = std::abs(u) < 0.1 && std::abs(v) < 0.1;
            m(x, y) = 200 * (u * u + v * v) + (tower ? 250 : 0) + (x * 7 + y * 13) % 5;
        }
    }
    return m;
}

void DrawOnRaster(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const tower::HeightMatrix m = Surface(n);
    tower::RasterCanvas map(n + 1, n + 1), bar(33, 257);
    tower::StoredTextLabel maxLabel, minLabel;
    tower::NoEvents events;
    const tower::HeightMapView view{map, bar, maxLabel, minLabel, events};
    // As the window does whenever control comes back from Qt (here: from
    // setting up the application).
    tower::ClearUpperVectorState();
    for (auto _ : state) {
        tower::PlotHeightMap(view, m, n, 300, 0);
        benchmark::DoNotOptimize(map.image().constBits());
    }
}
BENCHMARK(DrawOnRaster)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void DrawOnWindowCanvas(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const tower::HeightMatrix m = Surface(n);
    tower::MapWidget map(n + 1, n + 1);
    tower::CanvasWidget bar(33, 257);
    map.resize(700, 700);
    map.show();
    tower::StoredTextLabel maxLabel, minLabel;
    tower::NoEvents events;
    const tower::HeightMapView view{map.canvas(), bar.canvas(), maxLabel, minLabel, events};
    for (auto _ : state) {
        tower::PlotHeightMap(view, m, n, 300, 0);
        state.PauseTiming();
        QCoreApplication::processEvents();  // the repaint, outside the drawing's time
        state.ResumeTiming();
    }
}
BENCHMARK(DrawOnWindowCanvas)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The first grid passes of an image (tilt plane fit and subtraction, N = 256)
// right after a repaint of a window canvas, without (clear:0) and with
// (clear:1) ClearUpperVectorState in between, as the window's prompter does on
// every return from Qt. Qt's event processing can return with the upper
// halves of the vector registers in use, and the passes' SSE code then runs
// several times slower. Only the passes are timed.
void PassesAfterRepaint(benchmark::State& state) {
    const bool clear = state.range(0) != 0;
    constexpr int n = 256;
    const tower::HeightMatrix image = Surface(n);
    const tower::WeightMatrix weight(n, 1);
    tower::HeightMatrix tilted(n);
    tower::CanvasWidget canvas(n + 1, n + 1);
    canvas.show();
    for (auto _ : state) {
        state.PauseTiming();
        canvas.update();
        QCoreApplication::processEvents();
        if (clear) tower::ClearUpperVectorState();
        state.ResumeTiming();
        const tower::PlaneCoefficients plane = tower::FitPlane(image, weight, "tilt plane");
        benchmark::DoNotOptimize(tower::SubtractPlane(image, plane, tilted));
    }
}
BENCHMARK(PassesAfterRepaint)->ArgName("clear")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
