#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/row_warnings.h"
#include "app/run_settings.h"
#include "app/settings_source.h"
#include "core/grid.h"
#include "display/prompter.h"
#include "io/results_file.h"

namespace tower {

// How a run ended.
enum class RunEnd {
    Completed,  // the index passed the last index; the caption reads "Done!!!"
    Stopped,    // the user ended it (RunStopped); no row for the image under way
    Failed,     // a file, a fit or a replayed selection failed; rows written stay
    Refused,    // it never started (no results file, a step of 0, already running)
};

struct RunOutcome {
    RunEnd end = RunEnd::Completed;
    std::string message;  // for Failed and Refused: what happened, naming the image index
};

// What a run started with: its checked parameters, where it reads its
// settings, and the size of the map its selections are made on.
struct RunStart {
    RunParameters parameters;
    const SettingsSource& settings;
    std::array<double, 2> map;
};

// Follows a run: the session recorder, the offers of the previous image's
// selections, the results panel, a replay's count of rows. Every call has a
// default that ignores it. The run calls them in this order: runBegun, then
// per image imageBegun, the reads and answers of that image, beforeRow and
// rowWritten for an analysed image, imageEnded; runEnded last.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The run passed its checks and will visit images (never for a refused run).
    virtual void runBegun(const RunStart&) {}
    // The run has reached this index; the image is read next.
    virtual void imageBegun(double /*index*/) {}
    // The image just read (heights in the files' unit), before any stage
    // changes it: the offers measure the sample's shift here. Valid only
    // during the call.
    virtual void imageRead(const HeightMatrix& /*heights*/) {}
    // The run read this switch or this header layout for the image under way.
    virtual void switchRead(Switch, bool /*ticked*/) {}
    virtual void layoutRead(HeaderLayout) {}
    // The answer to "skip image?".
    virtual void skipAnswered(bool /*skip*/) {}
    // The run keeps this selection on the image under way.
    virtual void selectionKept(const KeptSelection&) {}
    // The roughness corner the corner window gave (nothing when closed
    // without "Apply").
    virtual void cornerChosen(const std::optional<std::string>&) {}
    // The image's row is appended next. An observer that readies the results
    // file in the background waits for it here; an Error ends the run.
    virtual void beforeRow() {}
    virtual void rowWritten(double /*index*/) {}
    // Image 0's row, just written, set the values the percentage columns of
    // the run's later images compare with.
    virtual void referenceSet(const ResultsReference&) {}
    // A value of the row just written means nothing physically (CheckRow).
    virtual void rowWarning(const RowWarning&) {}
    // The image is finished: its row is written, or it was skipped. Not
    // called for an image that a failure or a stop ended.
    virtual void imageEnded(double /*index*/) {}
    // The run that began has ended, with this outcome.
    virtual void runEnded(const RunOutcome&) {}
};

}  // namespace tower
