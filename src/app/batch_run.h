#pragma once

#include <memory>
#include <string>

#include "app/main_window_state.h"
#include "app/run_host.h"
#include "io/image_read_ahead.h"

namespace tower {

// Who holds the results file's lock (ResultsLock) during a run.
enum class ResultsLocking {
    ForTheRun,     // the run takes it when it starts and drops it when it ends
    HeldByCaller,  // the caller holds it already (a replay of several runs)
};

// The "Start Fitting" run: reads every image of the index range, levels it,
// lets the user select through the host, measures the tower and appends one
// results row per analysed image. The host and the state outlive the run.
class BatchRun {
public:
    // `readAhead`, when given, is an image already read that the run takes
    // in place of reading that file (once, when it is the same read).
    BatchRun(RunHost& host, MainWindowState& state,
             ResultsLocking locking = ResultsLocking::ForTheRun,
             ImageReadAhead* readAhead = nullptr);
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
    RunHost& host_;
    MainWindowState& state_;
    ResultsLocking locking_;
    ImageReadAhead* readAhead_;
    bool running_ = false;
};

// The session file that a run with this results file records:
// the results file name without its extension, then ".session.json".
std::string SessionFileNameFor(const std::string& resultsFileName);

}  // namespace tower
