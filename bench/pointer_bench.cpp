// The pointer readout over the map at N = 1024: from a mouse move on the map
// to the new text in the status bar (goal: well under 1 ms, so the readout
// keeps up with the pointer), and the same with the status bar repainted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>

#include "core/grid.h"
#include "gui/map_widget.h"
#include "gui/pointer_readout.h"

namespace {

struct Window {
    QMainWindow window;
    tower::MapWidget* map;
    tower::PointerReadout* readout;

    explicit Window(int n) {
        map = new tower::MapWidget(n + 1, n + 1);
        window.setCentralWidget(map);
        readout = new tower::PointerReadout;
        window.statusBar()->addPermanentWidget(readout);
        map->setPointerHandler([this](std::optional<QPointF> p) { readout->pointAt(p); });
        tower::HeightMatrix heights(n);
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) heights(x, y) = 300 + 0.37 * x - 0.21 * y;
        readout->setGrid(heights, 10000.0 / n);
        window.resize(1000, 900);
        window.show();
        QCoreApplication::processEvents();
    }

    // A move across the map, one screen pixel further each time.
    void move(int step) {
        const QRectF r = map->imageRect();
        const QPointF at(r.left() + 1 + step % static_cast<int>(r.width() - 2),
                         r.top() + 1 + (step * 7) % static_cast<int>(r.height() - 2));
        QMouseEvent event(QEvent::MouseMove, at, map->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(map, &event);
    }
};

void ReadoutUpdate(benchmark::State& state) {
    Window w(static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        w.move(step++);
        benchmark::DoNotOptimize(w.readout->text().size());
    }
}
BENCHMARK(ReadoutUpdate)->Arg(1024)->Unit(benchmark::kMicrosecond);

void ReadoutUpdateAndRepaint(benchmark::State& state) {
    Window w(static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        w.move(step++);
        w.readout->repaint();  // the label drawn at once, not at the next event
    }
}
BENCHMARK(ReadoutUpdateAndRepaint)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
