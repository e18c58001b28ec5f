// The wait between images in the window at N = 1024: a run over two images of
// the showcase series, both marked by hand through the real window offscreen,
// in a new window (runs_before:0) or in one that has run the series before
// (runs_before:1). Timed in processor time of the window's thread:
//   read_draw_ms   from the last gesture of image 0 (the corner) to the first
//                  prompt of image 1: the row, reading and drawing;
//   level_draw_ms  from the last gesture of image 1's low areas to its tower
//                  prompt: both fits, the base plane and three maps;
//   wait_ms        every wait of image 1 from the first to the end of the
//                  run, the two above included;
//   process_ms     the first two in processor time of the whole process,
//                  with the sample's shift measured beside the window.
// Goal: read_draw_ms + level_draw_ms within 150 ms (goal_ratio = their sum
// / 150 ms, at most 1).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <ctime>

#include "display/selection.h"
#include "gui/corner_window.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui_test_support.h"
#include "testdata/sample_series.h"

namespace {

using tower::test::Script;

constexpr int kN = 1024;
constexpr double kGoalMs = 150;
// Gestures are placed on the N = 256 showcase and scaled to kN.
constexpr double kScale = kN / 256.0;

double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Processor time of the window's thread and of the whole process.
struct CpuTime {
    double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    CpuTime operator-(const CpuTime& o) const { return {thread - o.thread, process - o.process}; }
};

QString Q(std::string_view text) {
    return tower::FromView(text);
}

QPointF At(double x, double y) {
    return {x * kScale, y * kScale};
}

// The processor time from each gesture to the message box that follows it.
class WaitClock final : public QObject {
public:
    WaitClock() { qApp->installEventFilter(this); }
    ~WaitClock() override { qApp->removeEventFilter(this); }

    void gesture() { gestureAt_ = CpuTime(); }
    struct Wait {
        QString prompt;
        CpuTime spent;
    };
    std::vector<Wait> waits;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && gestureAt_) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                waits.push_back({box->text(), CpuTime() - *gestureAt_});
                gestureAt_.reset();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::optional<CpuTime> gestureAt_;
};

// The script of one image: each gesture (a drag or click on the map, a button
// of a box) tells the clock first.
struct Marker {
    Script& script;
    tower::MapWidget& map;
    WaitClock& clock;

    void press(const QString& text, QMessageBox::StandardButton button) {
        script.onModal([this, text, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->text() != text) return;  // the run stalls; the bench reports it
            clock.gesture();
            box->button(button)->click();
        });
    }
    void drag(QPointF from, QPointF to) {
        script.act([this, from, to] {
            clock.gesture();
            tower::test::Drag(map, from, to);
        });
    }
    void box(std::string_view prompt, QPointF from, QPointF to) {
        press(Q(prompt), QMessageBox::Ok);
        drag(from, to);
        press(Q(tower::kConfirmPrompt), QMessageBox::Yes);
    }
    // The showcase's image marked as in the window tests: four lines in the
    // bare bands, two low areas, the wide tower with some substrate and on its
    // top, then the roughness area (dragged and its corner chosen on image 0,
    // clicked later).
    void image(bool first) {
        press(QStringLiteral("Skip image?"), QMessageBox::No);
        for (int k = 0; k < 4; ++k) {
            const double y[4] = {20, 70, 186, 236};
            press(Q(tower::kLinePrompts[k]), QMessageBox::Ok);
            drag(At(100, y[k]), At(100, y[k]));
        }
        box(tower::kLowAreaPrompt, At(20, 20), At(80, 70));
        box(tower::kLowAreaPrompt, At(176, 186), At(236, 236));
        box(tower::kTowerPrompt, At(30, 80), At(226, 176));
        box(tower::kTowerPrompt, At(80, 116), At(176, 140));
        if (first) {
            box(tower::kRoughnessPrompt, At(30, 180), At(60, 200));
            script.onModal([this](QWidget* modal) {
                auto* corner = dynamic_cast<tower::RMSCornerReference*>(modal);
                if (!corner) return;
                corner->findChild<QRadioButton*>("TopLeft")->click();
                clock.gesture();
                corner->findChild<QPushButton*>("Apply")->click();
            });
        } else {
            box("Click the Top Left corner for RMS analysis", At(30, 180), At(30, 180));
        }
    }
};

struct Series {
    std::filesystem::path dir = tower::test::WorkDir("bench-window-wait");
    Series() {
        tower::SampleSeriesOptions options;
        options.profile = tower::SampleProfile::Showcase;
        options.n = kN;
        options.count = 2;
        tower::WriteSampleSeries(dir.string(), "img", ".dat", options);
    }
};

// Runs the series in `window` as marked by hand; false when the run did not
// go as scripted.
bool RunSeries(tower::ImageFlattening& window, const Series& series, WaitClock& clock) {
    window.chooseResultsFile(QString::fromStdString((series.dir / "results.dat").string()));
    QCoreApplication::processEvents();
    Script script(window);
    Marker marker{script, window.inputImage(), clock};
    marker.image(true);
    marker.image(false);
    window.startFitting();
    return script.done() && window.lastOutcome() &&
           window.lastOutcome()->end == tower::RunEnd::Completed;
}

void WaitBetweenImages(benchmark::State& state) {
    static const Series series;
    for (auto _ : state) {
        state.PauseTiming();
        tower::ImageFlattening window;
        window.resize(1600, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        window.chooseInputFile(QString::fromStdString((series.dir / "img000.dat").string()));
        WaitClock clock;
        bool ran = true;
        for (int run = 0; run < state.range(0) && ran; ++run)
            ran = RunSeries(window, series, clock);
        clock.waits.clear();
        state.ResumeTiming();

        ran = ran && RunSeries(window, series, clock);

        state.PauseTiming();
        if (!ran) {
            state.SkipWithError("the run did not go as scripted");
            break;
        }
        // Image 0's skip question follows no gesture: the first one timed is
        // image 1's.
        const auto opening = std::find_if(clock.waits.begin(), clock.waits.end(), [](auto& w) {
            return w.prompt == QStringLiteral("Skip image?");
        });
        const auto levelled = std::find_if(
            opening, clock.waits.end(), [](auto& w) { return w.prompt == Q(tower::kTowerPrompt); });
        if (opening == clock.waits.end() || levelled == clock.waits.end()) {
            state.SkipWithError("a prompt of image 1 was not seen");
            break;
        }
        double all = 0;
        for (auto w = opening; w != clock.waits.end(); ++w) all += w->spent.thread;
        const double goal = opening->spent.thread + levelled->spent.thread;
        state.counters["read_draw_ms"] += opening->spent.thread;
        state.counters["level_draw_ms"] += levelled->spent.thread;
        state.counters["wait_ms"] += all;
        state.counters["process_ms"] += opening->spent.process + levelled->spent.process;
        state.counters["goal_ratio"] += goal / kGoalMs;
        state.ResumeTiming();
    }
    for (const char* name :
         {"read_draw_ms", "level_draw_ms", "wait_ms", "process_ms", "goal_ratio"})
        state.counters[name] =
            benchmark::Counter(state.counters[name], benchmark::Counter::kAvgIterations);
}
BENCHMARK(WaitBetweenImages)
    ->ArgName("runs_before")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
