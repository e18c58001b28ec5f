#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_state.h"
#include "app/run_display.h"
#include "app/run_observer.h"
#include "app/settings_source.h"
#include "display/prompter.h"
#include "io/image_read_ahead.h"
#include "io/results_file.h"

namespace tower {

// Who holds the results file's lock (ResultsLock) during a run.
enum class ResultsLocking {
    ForTheRun,     // the run takes it when it starts and drops it when it ends
    HeldByCaller,  // the caller holds it already (a replay of several runs)
};

// What a run goes through: who asks and waits for selections (the window, a
// replayed session, a test script), what it shows on, where it reads its
// settings, and who follows it. Each outlives the run.
struct RunSeams {
    Prompter& prompter;
    RunDisplay& display;
    SettingsSource& settings;
    std::vector<RunObserver*> observers;
    // Where rows go instead of being appended to the results file: a replay
    // builds a new results file whole.
    std::function<void(const ResultsRow&)> rows = {};
};

// The grids a run fills image after image: the heights as read, tilted and
// flattened, the base plane, the two weight masks and a scratch row. A run
// reuses them from image to image; a caller that runs again (a replay of
// several runs or sessions) hands the same grids to every run, so that their
// memory is allocated and first touched once, not once per run. What one run
// leaves in them means nothing to the next.
struct RunGrids {
    HeightMatrix heights, tilted, flattened;
    PlaneMatrix planeMatrix;
    WeightMatrix lineWeight, lowAreaWeight;
    std::vector<double> scratch;  // medians and percentiles

    // The height grid that holds no image between runs (its memory, for the
    // image a replay reads before its run starts), or an empty one.
    HeightMatrix spareHeights();
};

// The "Start Fitting" run: reads every image of the index range, levels it,
// lets the user select through the prompter, measures the tower and appends
// one results row per analysed image. The seams and the state outlive the run.
class BatchRun {
public:
    // `readAhead`, when given, is an image already read that the run takes
    // in place of reading that file (once, when it is the same read).
    // `checked`, when given, are the parameters of the settings already
    // checked, with the results file checked against the run's inputs (a
    // replay's plan): the run takes them instead of checking again.
    // `grids`, when given, are the grids the run fills (else its own).
    BatchRun(RunSeams seams, MainWindowState& state,
             ResultsLocking locking = ResultsLocking::ForTheRun,
             ImageReadAhead* readAhead = nullptr, const RunParameters* checked = nullptr,
             RunGrids* grids = nullptr);
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Runs the whole index range and returns when it has ended. Nothing
    // escapes as an exception: every end is reported in the outcome. Called
    // again while running (from an event-processing point), it refuses.
    RunOutcome run();

    // True while run() is in progress, so the window can disable its button.
    bool running() const { return running_; }

private:
    struct Pass;
    RunSeams seams_;
    MainWindowState& state_;
    ResultsLocking locking_;
    ImageReadAhead* readAhead_;
    const RunParameters* checked_;
    RunGrids* grids_;
    bool running_ = false;
};

// The memory a run holds for N x N images, for a check before it reads the
// first and for the message when memory runs out.
std::uint64_t RunMemoryNeed(int n);

// The session file that a run with this results file records:
// the results file name without its extension, then ".session.json".
std::string SessionFileNameFor(const std::string& resultsFileName);

}  // namespace tower
